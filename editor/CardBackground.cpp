#include "editor/CardBackground.h"

#include "editor/Theme.h"

#include <algorithm>

namespace veltrane
{
void CardBackground::paint(juce::Graphics& g, int width, int height, juce::uint8 outlineAlpha, bool withShadow)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const juce::Rectangle<float> card(2.0f, 2.0f, std::max(0.0f, w - 4.0f), std::max(0.0f, h - 4.0f));
    if (card.isEmpty())
        return;

    if (withShadow)
    {
        juce::Path outline;
        outline.addRoundedRectangle(card, 20.0f);
        juce::DropShadow(juce::Colours::black.withAlpha((juce::uint8) 0x8c), 10, { 0, 3 }).drawForPath(g, outline);
    }

    g.setGradientFill(juce::ColourGradient(Theme::panelTop, 2.0f, 2.0f, Theme::panelBottom, 2.0f, 2.0f + card.getHeight(),
                                           false));
    g.fillRoundedRectangle(card, 20.0f);

    g.setColour(Theme::border.withAlpha(outlineAlpha));
    g.drawRoundedRectangle(2.75f, 2.75f, std::max(0.0f, w - 5.5f), std::max(0.0f, h - 5.5f), 19.5f, 1.0f);
}
} // namespace veltrane
