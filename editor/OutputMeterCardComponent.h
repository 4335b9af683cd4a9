#pragma once

#include "editor/CardBackground.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace veltrane
{
// The output card: the master knob with its caption, a vertical level meter with a peak-hold line and dB scale,
// and the peak as a number. The editor's timer feeds it; the card itself only lays out and paints.
class OutputMeterCardComponent : public juce::Component
{
public:
    explicit OutputMeterCardComponent(juce::AudioProcessorValueTreeState& parameters);
    ~OutputMeterCardComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // One timer tick: takes the left peak, advances the hold, sets the readout and repaints.
    void showPeak(float peakLeftDb);

    juce::AudioProcessorValueTreeState& parameters;
    juce::Label titleLabel;
    juce::Slider masterKnob;
    juce::Label masterLabel;
    juce::Label readoutLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> masterAttachment;
    float peakDb = -120.0f;
    float holdDb = -120.0f;
    int holdTicks = 0;

private:
    CardBackground background;
    // The levels the meter showed at the last tick; a tick that changes neither repaints nothing.
    float shownPeakDb = -120.0f;
    float shownHoldDb = -120.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OutputMeterCardComponent)
};
} // namespace veltrane
