#pragma once

#include "editor/CardBackground.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace veltrane
{
// The card where the player picks the amp model: a heading, the model list bound to amp_model, a description of
// the chosen model and the brand line.
class AmpInfoCardComponent : public juce::Component
{
public:
    explicit AmpInfoCardComponent(juce::AudioProcessorValueTreeState& parameters);
    ~AmpInfoCardComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Shows the text of the selected model, or nothing when no model is selected.
    void updateDescription();

    juce::AudioProcessorValueTreeState& parameters;
    juce::Label headingLabel;
    juce::ComboBox modelBox;
    juce::Label descriptionLabel;
    juce::Label brandLabel;
    // Declared last, so it is destroyed first and the parameter stops driving the box before the box goes.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modelAttachment;

private:
    CardBackground background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AmpInfoCardComponent)
};
} // namespace veltrane
