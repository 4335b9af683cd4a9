#pragma once

#include <juce_graphics/juce_graphics.h>

// The record dialog's colours beyond the theme: the take status colours and its own field and button faces.
namespace veltrane::recording::ui::colours
{
inline const juce::Colour errorRed { 0xffc43a30 };
inline const juce::Colour caution { 0xffe8a848 };
inline const juce::Colour success { 0xff68b074 };
inline const juce::Colour normalText { 0xb2ffffff };
inline const juce::Colour field { 0xff121014 };
inline const juce::Colour smallFace { 0xff242228 };
inline const juce::Colour smallFaceOn { 0xff38343c };
inline const juce::Colour deleteText { 0xffd36d65 };
inline const juce::Colour recordOn { 0xffcd5a52 };
// White with the given alpha byte.
inline juce::Colour white(int alpha) { return juce::Colours::white.withAlpha(static_cast<juce::uint8>(alpha)); }
} // namespace veltrane::recording::ui::colours
