#pragma once

#include "editor/BuildingThread.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <vector>

namespace veltrane
{
// The card under the pedal rack while an account is linked: the pedals switched on, in chain order, as a line of
// labels and a row of icons around the amp, and the amp model's name. It holds no tone of its own; every paint
// reads the parameter tree. The middle column is a link to the signal-chain dialog.
//
// A watched parameter changed on the message thread repaints at once. Changed anywhere else (host automation runs
// on the audio thread) it only marks the summary, and the editor's timer repaints it through showPendingChange:
// nothing here posts, locks or allocates on the audio thread.
class ToneSummaryComponent : public juce::Component, private juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit ToneSummaryComponent(juce::AudioProcessorValueTreeState& parameterTree);
    ~ToneSummaryComponent() override;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    // Message thread: repaints when a change from another thread is waiting.
    void showPendingChange();
    bool hasPendingChange() const noexcept { return pending.load(std::memory_order_acquire); }

    // The rows of the summary table whose pedal is on, in table order.
    std::vector<int> activeRows() const;
    // The labels of the active pedals joined by the separator, or the no-effects text.
    juce::String chainText() const;
    // The amp model's name, by the nearest choice to the parameter.
    juce::String ampName() const;

    std::function<void()> onOpenSignalChain;
    // The clickable middle column; empty until the first paint, then set by every paint.
    juce::Rectangle<float> linkArea;
    juce::AudioProcessorValueTreeState& parameters;

private:
    void parameterChanged(const juce::String& parameterId, float newValue) override;

    std::atomic<bool> pending { false };
    BuildingThread messageThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ToneSummaryComponent)
};
} // namespace veltrane
