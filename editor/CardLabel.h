#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane
{
// Gives a caption its text and look in one call; the look-and-feel later draws it plain at the font's height.
inline void styleCardLabel(juce::Label& label, const juce::String& text, juce::Justification justification,
                           juce::Colour colour, const juce::Font& font)
{
    label.setText(text, juce::dontSendNotification);
    label.setJustificationType(justification);
    label.setColour(juce::Label::textColourId, colour);
    label.setFont(font);
}
} // namespace veltrane
