#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veltrane
{
// The rounded panel behind the amp, amp controls and output cards: a soft drop shadow, the panel gradient and a
// faint gold outline. The live statistics strip uses the same panel without the shadow and with a fainter outline.
//
// Blurring the shadow costs far more than everything else a card draws (milliseconds, against the meter's 100 ms
// refresh), so each card keeps its shadow as an image and makes it again only when its size or scale changes.
class CardBackground
{
public:
    static constexpr juce::uint8 cardOutlineAlpha = 0x2e;

    explicit CardBackground(juce::uint8 outlineAlphaToUse = cardOutlineAlpha, bool drawsShadow = true)
        : outlineAlpha(outlineAlphaToUse), withShadow(drawsShadow)
    {
    }

    void paint(juce::Graphics& g, int width, int height);

private:
    void drawShadow(juce::Graphics& g, int width, int height, const juce::Path& card);

    juce::uint8 outlineAlpha;
    bool withShadow;
    // Kept at the device pixel scale it is shown at, so drawing it is a plain copy rather than a resampling.
    juce::Image shadow;
    float shadowScale = 0.0f;
};
} // namespace veltrane
