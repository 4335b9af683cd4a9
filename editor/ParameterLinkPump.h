#pragma once

#include <juce_events/juce_events.h>

#include <cstddef>
#include <vector>

namespace veltrane
{
class ParameterLink;

// The one message-thread timer that shows, on their controls, the parameter changes made off the message thread
// (host automation on the audio thread). Links join and leave it on the message thread; it exists while any link
// does (shared through juce::SharedResourcePointer).
class ParameterLinkPump : private juce::Timer
{
public:
    // About two frames of a 60 Hz display: automation moves a knob smoothly and costs one check per link per tick.
    static constexpr int intervalMs = 30;

    ParameterLinkPump();
    ~ParameterLinkPump() override;

    void add(ParameterLink& link);
    void remove(ParameterLink& link);

    // Shows every pending change now; the timer's tick. A control that adds or removes links while it is shown
    // is safe: a removed link is skipped, an added one waits for the next tick.
    void showPendingChanges();

    std::size_t linkCount() const;

private:
    void timerCallback() override;

    std::vector<ParameterLink*> links;
    int walking = 0;
    bool holes = false;

    JUCE_DECLARE_NON_COPYABLE(ParameterLinkPump)
};
} // namespace veltrane
