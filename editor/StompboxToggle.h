#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{
// The pedal foot switch: a dark plate with a lamp and ON/OFF beside it. Owners bind it to a pedal's on/off
// parameter with a button attachment, and delete the attachment before the switch.
class StompboxToggle : public juce::ToggleButton
{
public:
    StompboxToggle();
    ~StompboxToggle() override = default;

    // The lamp's colour; owners set it right after construction.
    juce::Colour onColour { juce::Colours::white };

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StompboxToggle)
};
} // namespace veltrane
