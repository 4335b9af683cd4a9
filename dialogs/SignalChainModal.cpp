/*
 * Shows the pedals as two columns of rows and lets each be switched on or off. build makes the
 * rows from the catalogue, and until it has run only the card, its heading and the close button
 * appear. An attachment ties each switch to its parameter, and paint takes the lamp and name
 * brightness from the switch, not from the parameter. paint and resized both place things through
 * getRowOrigin, which keeps the painted lamp and name level with the switch.
 */
#include "dialogs/SignalChainModal.h"

#include "dialogs/CloseButtonText.h"
#include "editor/EditorFonts.h"
#include "editor/PedalCatalogue.h"
#include "editor/Theme.h"
#include "editor/Utf8.h"

namespace veltrane::ui
{
namespace
{
constexpr const char* heading = "SIGNAL CHAIN";
constexpr const char* hint = "Click a pedal to toggle it";

constexpr float columnStep = 316.0f;
constexpr float rowHeight = 40.0f;
} // namespace

SignalChainModal::SignalChainModal() : OverlayDialog(cardW, cardH)
{
    closeButton.setButtonText(utf8(closeButtonText));
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible(closeButton);
}

// The close button goes first, then the rows (each binding before its switch).
SignalChainModal::~SignalChainModal() = default;

void SignalChainModal::build(juce::AudioProcessorValueTreeState& parameters)
{
    if (built)
        return;
    built = true;

    const auto& catalogue = pedalCatalogue();
    rows.reserve(pedalCount);
    for (const auto index : pedalChainOrder)
    {
        const auto& pedal = catalogue[index];
        Row row;
        row.name = pedal.title;
        row.colour = juce::Colour(pedal.palette.accent);
        row.toggle = std::make_unique<StompboxToggle>();
        row.toggle->onColour = row.colour;
        row.toggle->repaint();
        // The attachment also reports parameter changes made elsewhere as clicks, so the lamp follows them.
        row.toggle->onClick = [this] { repaint(); };
        addAndMakeVisible(*row.toggle);
        // Creating the attachment sets the switch to the parameter's present value. It keeps a
        // reference to the switch, which stays valid when the row moves into the vector because
        // the unique_ptr moves and the switch itself does not.
        row.attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(
            parameters, pedal.onParameterId, *row.toggle);
        rows.push_back(std::move(row));
    }
    // The dialog may already have its size, and then no resize would follow to place the new
    // switches.
    resized();
}

juce::Point<float> SignalChainModal::getRowOrigin(std::size_t row) const
{
    const auto card = getCardBounds().toFloat();
    const bool second = row >= rowsInFirstColumn;
    const auto line = (float) (second ? row - rowsInFirstColumn : row);
    return { card.getX() + 26.0f + (second ? columnStep : 0.0f), card.getY() + 64.0f + rowHeight * line };
}

void SignalChainModal::paint(juce::Graphics& g)
{
    paintCardLook(g);
    const auto card = getCardBounds();

    g.setColour(Theme::gold);
    g.setFont(fonts::bold(13.0f));
    g.drawText(heading, card.getX() + 26, card.getY() + 20, 608, 18, juce::Justification::centredLeft, false);
    g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0x8c));
    g.setFont(fonts::plain(11.0f));
    g.drawText(hint, card.getX() + 26, card.getY() + 38, 608, 15, juce::Justification::centredLeft, false);

    g.setFont(fonts::plain(13.0f));
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const auto origin = getRowOrigin(i);
        const bool on = row.toggle != nullptr && row.toggle->getToggleState();
        g.setColour(row.colour.withAlpha((juce::uint8) (on ? 0xf2 : 0x4c)));
        // The 9 px lamp starts at 15.5 so that its middle falls at 20, half the row height; the 22
        // px switch at offset 9 has the same middle.
        g.fillEllipse(origin.x + 2.0f, origin.y + 15.5f, 9.0f, 9.0f);
        g.setColour(juce::Colours::white.withAlpha((juce::uint8) (on ? 0xe6 : 0x61)));
        g.drawText(row.name, juce::Rectangle<float>(origin.x + 21.0f, origin.y, 187.0f, rowHeight),
                   juce::Justification::centredLeft, false);
    }
}

void SignalChainModal::resized()
{
    closeButton.setBounds(getCloseButtonBounds());
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].toggle != nullptr)
        {
            const auto origin = getRowOrigin(i);
            rows[i].toggle->setBounds(
                juce::Rectangle<float>(origin.x + 222.0f, origin.y + 9.0f, 70.0f, 22.0f).toNearestInt());
        }
}
} // namespace veltrane::ui
