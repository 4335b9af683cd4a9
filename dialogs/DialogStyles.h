#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The button and text-field styles that the dialogs share.
namespace veltrane::ui
{
// Dark grey, lighter when on; white text.
void styleSecondaryButton(juce::TextButton& button);
// Accent gold, brightened by `brightenWhenOn` when on; dark text.
void stylePrimaryButton(juce::TextButton& button, float brightenWhenOn, juce::Colour textColour);
// The dialogs' text fields: near-black, a brown outline that turns gold with the focus, 13.5 px text.
void styleTextEditor(juce::TextEditor& editor);
} // namespace veltrane::ui
