/*
 * Sets colours, and for text fields a font, on widgets the caller owns; nothing is kept here, so a
 * widget can be styled again at will.
 */
#include "dialogs/DialogStyles.h"

#include "editor/EditorFonts.h"
#include "editor/Theme.h"

namespace veltrane::ui
{
void styleSecondaryButton(juce::TextButton& button)
{
    button.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff242228));
    button.setColour(juce::TextButton::buttonOnColourId, juce::Colour(0xff38343c));
    button.setColour(juce::TextButton::textColourOffId, juce::Colours::white.withAlpha((juce::uint8) 0xdb));
    button.setColour(juce::TextButton::textColourOnId, juce::Colours::white.withAlpha((juce::uint8) 0xeb));
}

// JUCE's brighter() moves each channel towards 255: with 0.1, a channel of 100 becomes about 114,
// and 0 leaves the colour as it is.
void stylePrimaryButton(juce::TextButton& button, float brightenWhenOn, juce::Colour textColour)
{
    button.setColour(juce::TextButton::buttonColourId, Theme::accent);
    button.setColour(juce::TextButton::buttonOnColourId, Theme::accent.brighter(brightenWhenOn));
    button.setColour(juce::TextButton::textColourOffId, textColour);
    button.setColour(juce::TextButton::textColourOnId, textColour);
}

// JUCE applies the text colour and font to text inserted afterwards, so style the editor before
// filling it.
void styleTextEditor(juce::TextEditor& editor)
{
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff121014));
    editor.setColour(juce::TextEditor::outlineColourId, Theme::border.withAlpha((juce::uint8) 0x59));
    editor.setColour(juce::TextEditor::focusedOutlineColourId, Theme::accent.withAlpha((juce::uint8) 0x8c));
    editor.setColour(juce::TextEditor::textColourId, juce::Colours::white.withAlpha((juce::uint8) 0xe6));
    editor.setColour(juce::TextEditor::highlightColourId, Theme::accent.withAlpha((juce::uint8) 0x4c));
    editor.setFont(fonts::plain(13.5f));
}
} // namespace veltrane::ui
