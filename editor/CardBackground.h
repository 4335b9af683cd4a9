#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veltrane
{
// The rounded panel behind the amp, amp controls and output cards: a soft drop shadow, the panel gradient and a
// faint gold outline. The live statistics strip uses the same panel without the shadow and with a fainter outline.
struct CardBackground
{
    static constexpr juce::uint8 cardOutlineAlpha = 0x2e;

    static void paint(juce::Graphics& g, int width, int height, juce::uint8 outlineAlpha = cardOutlineAlpha,
                      bool withShadow = true);
};
} // namespace veltrane
