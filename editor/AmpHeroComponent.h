#pragma once

#include "editor/AmpKnobs.h"
#include "editor/CardBackground.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace veltrane
{
// The wide card with the six amp knobs, each bound to its parameter and showing its value below it.
class AmpHeroComponent : public juce::Component
{
public:
    explicit AmpHeroComponent(juce::AudioProcessorValueTreeState& parameters);
    ~AmpHeroComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& parameters;
    std::array<juce::Slider, ampKnobs.size()> knobs;
    std::array<juce::Label, ampKnobs.size()> knobLabels;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, ampKnobs.size()> knobAttachments;

private:
    CardBackground background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AmpHeroComponent)
};
} // namespace veltrane
