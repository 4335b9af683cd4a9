/*
 * Paints a card's panel in three layers: shadow, gradient fill, outline. The shadow comes from an
 * image held between paints, while the other two are drawn afresh each time.
 */
#include "editor/CardBackground.h"

#include "editor/Theme.h"

#include <algorithm>

namespace veltrane
{
void CardBackground::drawShadow(juce::Graphics& g, int width, int height, const juce::Path& card)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A card 230 wide at scale 1.5 needs 345 pixels; the minimum of 1 keeps the image valid at
    // tiny sizes.
    const int pixelWidth = std::max(1, juce::roundToInt(static_cast<float>(width) * scale));
    const int pixelHeight = std::max(1, juce::roundToInt(static_cast<float>(height) * scale));
    // The path is not compared, so it must depend on width and height alone, as the one from paint
    // does.
    if (shadow.isNull() || scale != shadowScale || shadow.getWidth() != pixelWidth || shadow.getHeight() != pixelHeight)
    {
        // Drawn under the same scale as the card, so the pixels match a shadow drawn straight onto it.
        shadow = juce::Image(juce::Image::ARGB, pixelWidth, pixelHeight, true);
        shadowScale = scale;
        juce::Graphics sg(shadow);
        // Uses the rounded pixel size rather than the scale itself, so the card's full width and
        // height exactly fill the image.
        sg.addTransform(juce::AffineTransform::scale(static_cast<float>(pixelWidth) / static_cast<float>(width),
                                                     static_cast<float>(pixelHeight) / static_cast<float>(height)));
        juce::DropShadow(juce::Colours::black.withAlpha((juce::uint8) 0x8c), 10, { 0, 3 }).drawForPath(sg, card);
    }
    g.drawImage(shadow, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
}

void CardBackground::paint(juce::Graphics& g, int width, int height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const juce::Rectangle<float> card(2.0f, 2.0f, std::max(0.0f, w - 4.0f), std::max(0.0f, h - 4.0f));
    // Also keeps zero sizes away from the divisions in drawShadow.
    if (card.isEmpty())
        return;

    if (withShadow)
    {
        juce::Path outline;
        outline.addRoundedRectangle(card, 20.0f);
        drawShadow(g, width, height, outline);
    }

    g.setGradientFill(juce::ColourGradient(Theme::panelTop, 2.0f, 2.0f, Theme::panelBottom, 2.0f, 2.0f + card.getHeight(),
                                           false));
    g.fillRoundedRectangle(card, 20.0f);

    g.setColour(Theme::border.withAlpha(outlineAlpha));
    // The one-pixel line is centred 2.75 in, so it covers 2.25 to 3.25 and stays inside the
    // panel's edge at 2.
    g.drawRoundedRectangle(2.75f, 2.75f, std::max(0.0f, w - 5.5f), std::max(0.0f, h - 5.5f), 19.5f, 1.0f);
}
} // namespace veltrane
