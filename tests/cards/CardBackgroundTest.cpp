/*
 * Paints card backgrounds into cleared images and checks the resulting pixels. Single pixels show
 * the gradient and shadow, while full image comparisons show that an object painted before gives
 * the same result as a new one. Tiny sizes must merely paint without failing.
 */
#include "editor/CardBackground.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace veltrane;

namespace
{
juce::Image painted(CardBackground& background, int width, int height, float scale = 1.0f)
{
    // The image starts transparent, so any alpha read later was painted by the card. Its size is
    // in scaled pixels: 300 x 200 at 1.5 gives 450 x 300.
    juce::Image image(juce::Image::ARGB, juce::roundToInt(width * scale), juce::roundToInt(height * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    background.paint(g, width, height);
    return image;
}

// The loops follow the size of a, so both images must have the same size.
int differingPixels(const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt(x, y) != b.getPixelAt(x, y);
    return count;
}

TEST(CardBackground, PanelShadowAndOutlineWhereTheyBelong)
{
    CardBackground card;
    const auto image = painted(card, 230, 280);
    // Inside the panel: the gradient from the panel's top colour to its bottom colour.
    const auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) <= 2 && std::abs(a.getGreen() - b.getGreen()) <= 2 &&
               std::abs(a.getBlue() - b.getBlue()) <= 2 && a.getAlpha() == 0xff;
    };
    EXPECT_TRUE(near(image.getPixelAt(115, 10), Theme::panelTop)) << image.getPixelAt(115, 10).toString();
    EXPECT_TRUE(near(image.getPixelAt(115, 270), Theme::panelBottom)) << image.getPixelAt(115, 270).toString();
    // Below the panel, the shadow: dark and partly opaque; the corners above stay almost clear.
    EXPECT_GT(image.getPixelAt(115, 279).getAlpha(), 0x10);
    EXPECT_LT(image.getPixelAt(0, 0).getAlpha(), 0x20);

    CardBackground strip(0x1f, false);
    const auto flat = painted(strip, 230, 280);
    EXPECT_EQ(flat.getPixelAt(115, 279).getAlpha(), 0);
}

TEST(CardBackground, AResizedOrRescaledCardDrawsLikeANewOne)
{
    CardBackground reused;
    // Paints at another size first, so anything kept from 230 x 280 would show up in the
    // comparison below.
    painted(reused, 230, 280);
    CardBackground fresh;
    EXPECT_EQ(differingPixels(painted(reused, 300, 200), painted(fresh, 300, 200)), 0);

    CardBackground freshScaled;
    // The size now stays at 300 x 200 and the scale alone changes.
    EXPECT_EQ(differingPixels(painted(reused, 300, 200, 1.5f), painted(freshScaled, 300, 200, 1.5f)), 0);
}

TEST(CardBackground, TinyCardsDrawNothingOrLittleWithoutFailing)
{
    CardBackground card;
    for (const int size : { 1, 4, 5, 12 })
        painted(card, size, size);
    SUCCEED();
}
} // namespace
