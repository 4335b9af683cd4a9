#include "editor/AmpHeroComponent.h"

#include "editor/CardLabel.h"
#include "editor/CardLayout.h"
#include "editor/EditorFonts.h"
#include "editor/Theme.h"

namespace veltrane
{
AmpHeroComponent::AmpHeroComponent(juce::AudioProcessorValueTreeState& tree) : parameters(tree)
{
    for (size_t i = 0; i < ampKnobs.size(); ++i)
    {
        auto& knob = knobs[i];
        knob.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 60, 16);
        knob.setColour(juce::Slider::rotarySliderFillColourId, Theme::accent);
        knob.setColour(juce::Slider::rotarySliderOutlineColourId, juce::Colour(0xff1e1e24));
        knob.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colour(0xff121216));
        knob.setColour(juce::Slider::textBoxTextColourId, juce::Colours::white.withAlpha((juce::uint8) 0xe0));

        styleCardLabel(knobLabels[i], ampKnobs[i].label, juce::Justification::centred,
                       Theme::gold.withAlpha((juce::uint8) 0xeb), fonts::bold(11.5f));

        addAndMakeVisible(knob);
        addAndMakeVisible(knobLabels[i]);

        // The attachment installs the parameter's own text function, so ours goes on after it; set before, it
        // would be overwritten and the three decimals would never show.
        knobAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
            parameters, ampKnobs[i].parameterId, knob);
        knob.textFromValueFunction = [](double value) { return juce::String(value, 3); };
        knob.updateText();
    }
}

AmpHeroComponent::~AmpHeroComponent()
{
    // Last to first, before any knob goes, so no parameter reaches a destroyed slider.
    for (auto it = knobAttachments.rbegin(); it != knobAttachments.rend(); ++it)
        it->reset();
}

void AmpHeroComponent::paint(juce::Graphics& g) { background.paint(g, getWidth(), getHeight()); }

void AmpHeroComponent::resized()
{
    const auto columns = layOutAmpKnobs(getWidth(), getHeight());
    for (size_t i = 0; i < ampKnobs.size(); ++i)
    {
        knobLabels[i].setBounds(columns[i].label);
        knobs[i].setBounds(columns[i].knob);
    }
}
} // namespace veltrane
