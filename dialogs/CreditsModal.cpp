/*
 * Draws the fixed credits card and turns its links and buttons into launches of outside programs
 * through startProgram. The constructor wires the click handlers and link texts once. After that
 * paint() draws the text tables and resized() places the clickable children. Both measure from
 * getCardBounds() with separate offsets, so a row height or top changed for one must be checked
 * against the other. The order of the captures table matters too, because the row number also
 * selects the model file named in that row.
 */
#include "dialogs/CreditsModal.h"

#include "dialogs/CreditsTexts.h"
#include "dialogs/DialogStyles.h"
#include "dialogs/LicensesFolder.h"
#include "editor/EditorFonts.h"
#include "editor/Theme.h"
#include "editor/Utf8.h"
#include "engine/BuiltInModels.h"

#ifndef VELTRANE_SUPPORT_EMAIL
    #error "VELTRANE_SUPPORT_EMAIL must name the address to ask for the source code"
#endif

namespace veltrane::ui
{
namespace text = creditstext;

namespace
{
// The cast picks the overload of withAlpha() that takes 0 to 255; the other takes a float from 0
// to 1. Here 0x8c is 140 of 255, about 55 % opaque.
const juce::Colour noteColour = juce::Colours::white.withAlpha((juce::uint8) 0x8c);
constexpr int left = 30;
constexpr int width = 720;
// Six capture rows of 42 px starting at 141 end at 393, which leaves 6 px before the collection
// link that resized() puts at 399. A seventh row would run over that link.
constexpr int capturesTop = 141;
constexpr int softwareTop = 458;
constexpr int licenceWidth = 170;
// Five software rows need more height than three: the note and the bottom row sit lower on the card.
constexpr int noteTop = 570;
// Five rows of 20 px from 458 end at 558, 12 px above the note. The note is 32 px high and ends at
// 602, again 12 px above this row, whose 26 px end at 640 on a card 680 px high.
constexpr int bottomRowTop = 614;

// One line only; text too long for the box is cut short with an ellipsis.
void drawLine(juce::Graphics& g, const juce::String& content, juce::Rectangle<int> box, const juce::Font& font,
              juce::Colour colour, juce::Justification justification = juce::Justification::centredLeft)
{
    g.setColour(colour);
    g.setFont(font);
    g.drawText(content, box, justification, true);
}

// Wraps onto at most two lines, so a longer note gets squeezed or cut rather than growing
// downwards.
void drawNote(juce::Graphics& g, const char* content, juce::Rectangle<int> box)
{
    g.setColour(noteColour);
    g.setFont(fonts::plain(11.0f));
    g.drawFittedText(utf8(content), box, juce::Justification::topLeft, 2);
}

void styleLink(juce::HyperlinkButton& link, const juce::String& content)
{
    link.setButtonText(content);
    link.setColour(juce::HyperlinkButton::textColourId, Theme::accent);
    link.setFont(fonts::plain(11.5f), false, juce::Justification::centredLeft);
}
} // namespace

// The folder path and the support address are put into the link texts here and not refreshed,
// while each click works out its target again.
CreditsModal::CreditsModal() : OverlayDialog(cardW, cardH), startProgram(startDetachedProgram)
{
    closeButton.setButtonText(utf8(text::close));
    closeButton.onClick = [this] { close(); };
    licensesButton.setButtonText(text::licensesButton);
    styleSecondaryButton(licensesButton);
    licensesButton.onClick = [this] { openLicensesFolder(); };

    // No URL of their own: the framework would open it through its own launcher, not the product's safe opener.
    styleLink(collectionLink, profilesFolder().getFullPathName());
    collectionLink.onClick = [this] { openProfilesFolder(); };
    styleLink(sourceLink, text::sourcePrefix + supportAddress());
    sourceLink.onClick = [this] { writeForSource(); };

    for (auto* child : std::initializer_list<juce::Component*> { &closeButton, &licensesButton, &collectionLink,
                                                                 &sourceLink })
        addAndMakeVisible(child);
}

CreditsModal::~CreditsModal() = default;

juce::String CreditsModal::supportAddress() { return VELTRANE_SUPPORT_EMAIL; }

// Takes the parent of model 0's file, which stands for the whole collection only while the models
// share one directory.
juce::File CreditsModal::profilesFolder() { return builtInModelPath(0).getParentDirectory(); }

void CreditsModal::openLicensesFolder()
{
    // The texts are written before the folder is opened, so the user finds them there. The result
    // is ignored: the folder is still opened when a text could not be written.
    const auto folder = licensesFolder();
    installLicenseTexts(folder);
    openFolder(folder, startProgram);
}

void CreditsModal::openProfilesFolder()
{
    const auto folder = profilesFolder();
    folder.createDirectory();
    openFolder(folder, startProgram);
}

void CreditsModal::writeForSource()
{
    // The address is a build setting, never outside input; it still goes to the program as one argument.
    startProgram({ "xdg-open", "mailto:" + supportAddress() });
}

void CreditsModal::paint(juce::Graphics& g)
{
    paintCardLook(g);
    const auto card = getCardBounds();
    const int x = card.getX() + left;
    const int y0 = card.getY();
    // The horizontal offset is relative to the text column, but the top is a component coordinate,
    // so callers add y0 themselves.
    const auto box = [x](int dx, int top, int w, int h) { return juce::Rectangle<int>(x + dx, top, w, h); };

    drawLine(g, text::heading, box(0, y0 + 26, width, 19), fonts::bold(13.0f), Theme::gold);
    drawLine(g, text::subtitle, box(0, y0 + 48, width, 15), fonts::plain(11.0f), noteColour);
    drawLine(g, text::capturesHeading, box(0, y0 + 83, width, 15), fonts::bold(11.0f), Theme::gold);
    drawNote(g, text::capturesNote, box(0, y0 + 103, width, 30));

    int index = 0;
    for (const auto& row : text::captures)
    {
        const int top = y0 + capturesTop + captureRowHeight * index;
        // The hairline belongs to the top edge of a row, so the first row has none and five lines
        // separate six rows.
        if (index > 0)
        {
            g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0x0f));
            g.fillRect(x, top, width, 1);
        }
        drawLine(g, utf8(row.provider), box(570, top, 150, 22), fonts::plain(12.0f),
                 Theme::accent.withAlpha((juce::uint8) 0xeb), juce::Justification::centredRight);
        drawLine(g, utf8(row.model), box(0, top, 570, 22), fonts::bold(13.0f),
                 juce::Colours::white.withAlpha((juce::uint8) 0xe6));
        // The file name comes from the engine by row number, so reordering the table alone would
        // pair a model with another model's file.
        const auto plays = utf8(row.amplifier) + utf8(" \xc2\xb7 plays ") + builtInModelFileName(index);
        drawLine(g, plays, box(0, top + 22, width, 20), fonts::plain(11.0f),
                 juce::Colours::white.withAlpha((juce::uint8) 0x7a));
        ++index;
    }

    drawLine(g, text::softwareHeading, box(0, y0 + 437, width, 15), fonts::bold(11.0f), Theme::gold);
    index = 0;
    for (const auto& row : text::software)
    {
        const int top = y0 + softwareTop + softwareRowHeight * index++;
        drawLine(g, row.licence, box(width - licenceWidth, top, licenceWidth, softwareRowHeight), fonts::plain(11.0f),
                 juce::Colours::white.withAlpha((juce::uint8) 0x73), juce::Justification::centredRight);
        drawLine(g, utf8(row.work), box(0, top, width - licenceWidth, softwareRowHeight), fonts::plain(12.0f),
                 juce::Colours::white.withAlpha((juce::uint8) 0xd9));
    }
    drawNote(g, text::licenceNote, box(0, y0 + noteTop, width, 32));
}

// The literals repeat the column set by left and width: the licences button spans 30 to 190, and
// after a 16 px gap the source link runs from 206 to 750, the column's right edge.
void CreditsModal::resized()
{
    const auto card = getCardBounds();
    const int x0 = card.getX();
    const int y0 = card.getY();
    closeButton.setBounds(getCloseButtonBounds());
    collectionLink.setBounds(x0 + 30, y0 + 399, 720, 18);
    licensesButton.setBounds(x0 + 30, y0 + bottomRowTop, 160, 26);
    sourceLink.setBounds(x0 + 206, y0 + bottomRowTop, 544, 26);
}
} // namespace veltrane::ui
