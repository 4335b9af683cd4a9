/*
 * Builds the amp model card and keeps its description in step with the selected model. The
 * constructor fills the list, binds it to the parameter and then hooks up the description. From
 * then on a change from the player or the host reaches the box first, and the box's onChange
 * fetches the matching text.
 */
#include "editor/AmpInfoCardComponent.h"

#include "editor/AmpModelItems.h"
#include "editor/CardLabel.h"
#include "editor/CardLayout.h"
#include "editor/EditorFonts.h"
#include "editor/Theme.h"
#include "editor/Utf8.h"
#include "engine/ParameterIds.h"

namespace veltrane
{
AmpInfoCardComponent::AmpInfoCardComponent(juce::AudioProcessorValueTreeState& tree) : parameters(tree)
{
    styleCardLabel(headingLabel, "AMP MODEL", juce::Justification::topLeft, Theme::gold.withAlpha((juce::uint8) 0xeb),
                   fonts::bold(11.0f));
    addAndMakeVisible(headingLabel);

    // Ids start at 1 because a combo box uses id 0 for no selection.
    for (size_t i = 0; i < ampModelItems.size(); ++i)
        modelBox.addItem(utf8(ampModelItems[i].text), static_cast<int>(i) + 1);
    addAndMakeVisible(modelBox);

    // The list must be filled by now: the attachment turns the parameter's value into an item
    // position using the item count.
    modelAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment>(parameters, param::ampModel, modelBox);

    styleCardLabel(descriptionLabel, {}, juce::Justification::topLeft,
                   juce::Colours::white.withAlpha((juce::uint8) 0x9e), fonts::italic(12.0f));
    descriptionLabel.setMinimumHorizontalScale(1.0f);
    descriptionLabel.setBorderSize(juce::BorderSize<int>(0));
    addAndMakeVisible(descriptionLabel);

    styleCardLabel(brandLabel, "ZORQ LABS\nVELTRANE AMP", juce::Justification::centred,
                   Theme::gold.withAlpha((juce::uint8) 0xd1), fonts::bold(9.5f));
    addAndMakeVisible(brandLabel);

    // Set after the attachment has made its first selection, so the description needs one direct
    // call to catch up.
    modelBox.onChange = [this] { updateDescription(); };
    updateDescription();
}

AmpInfoCardComponent::~AmpInfoCardComponent() = default;

void AmpInfoCardComponent::updateDescription()
{
    const int id = modelBox.getSelectedId();
    // Id 3 reads item 2, "Plexi Crunch"; id 0 fails the test and clears the text.
    const bool known = id >= 1 && id <= static_cast<int>(ampModelItems.size());
    descriptionLabel.setText(known ? utf8(ampModelItems[static_cast<size_t>(id - 1)].description)
                                   : juce::String(),
                             juce::dontSendNotification);
}

void AmpInfoCardComponent::paint(juce::Graphics& g) { background.paint(g, getWidth(), getHeight()); }

void AmpInfoCardComponent::resized()
{
    const auto layout = layOutAmpInfoCard(getWidth(), getHeight());
    headingLabel.setBounds(layout.heading);
    modelBox.setBounds(layout.modelBox);
    descriptionLabel.setBounds(layout.description);
    brandLabel.setBounds(layout.brand);
}
} // namespace veltrane
