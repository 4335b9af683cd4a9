#include "editor/StompboxToggle.h"
#include "editor/Theme.h"
#include "rack/PaintProbe.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
const juce::Colour green { 0xff6ee682 };

juce::Image paintSwitch(bool on, juce::Button::ButtonState state, int width = 96, int height = 22)
{
    StompboxToggle toggle;
    toggle.onColour = green;
    toggle.setBounds(0, 0, width, height);
    toggle.setToggleState(on, juce::dontSendNotification);
    toggle.setState(state);
    return testing::snapshot(toggle);
}

// The brightest channel sum over a box: where the label's ink is.
int brightest(const juce::Image& image, juce::Rectangle<int> box)
{
    return testing::largest(image, box, [](juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); });
}

int greenExcess(juce::Colour c) { return int(c.getGreen()) - int(c.getRed()); }

TEST(StompboxToggle, StartsWhiteAndTogglesOnClick)
{
    StompboxToggle toggle;
    EXPECT_EQ(toggle.onColour, juce::Colours::white);
    EXPECT_TRUE(toggle.getClickingTogglesState());
    EXPECT_EQ(toggle.getToggleState(), false);
}

TEST(StompboxToggle, OnLightsTheLampAndLabelOffDimsBoth)
{
    const auto on = paintSwitch(true, juce::Button::buttonNormal);
    const auto off = paintSwitch(false, juce::Button::buttonNormal);

    // A 96 x 22 switch has its lamp centred at (14, 11) with radius 5.76.
    const auto lampOn = on.getPixelAt(14, 11);
    const auto lampOff = off.getPixelAt(14, 11);
    EXPECT_GT(lampOn.getGreen(), 0xe0);
    EXPECT_GT(greenExcess(lampOn), 0x40);
    EXPECT_LT(lampOff.getGreen(), 0x40);

    // The glow reaches past the lamp only when on; off, the plate shows there.
    EXPECT_GT(greenExcess(on.getPixelAt(6, 11)), 0x10);
    EXPECT_LE(std::abs(greenExcess(off.getPixelAt(6, 11))), 0x04);

    // Label ink from x 28: ON near white at 0xeb, OFF at 0x73.
    const juce::Rectangle<int> label(28, 4, 40, 14);
    EXPECT_GT(brightest(on, label), 3 * 0xc8);
    EXPECT_LT(brightest(off, label), 3 * 0x98);
    EXPECT_GT(brightest(off, label), 3 * 0x40);
    // Nothing of the label lies left of its box.
    EXPECT_LT(brightest(on, { 21, 4, 6, 14 }), 3 * 0x60);
}

TEST(StompboxToggle, HoverOutlinesInTheLampColourAndPressingDarkens)
{
    const auto normal = paintSwitch(true, juce::Button::buttonNormal);
    const auto hover = paintSwitch(true, juce::Button::buttonOver);
    const auto down = paintSwitch(true, juce::Button::buttonDown);

    // The outline runs along x 2.5 on the left side of the plate.
    EXPECT_GT(greenExcess(hover.getPixelAt(2, 11)), greenExcess(normal.getPixelAt(2, 11)) + 4);
    EXPECT_LE(greenExcess(down.getPixelAt(2, 11)), greenExcess(normal.getPixelAt(2, 11))) << "pressing: no outline";

    // Inside the plate, right of the label: pressing darkens, hovering changes nothing.
    const auto plate = normal.getPixelAt(80, 11);
    EXPECT_LT(down.getPixelAt(80, 11).getBrightness(), plate.getBrightness() - 0.01f);
    EXPECT_EQ(hover.getPixelAt(80, 11), plate);
}

TEST(StompboxToggle, LampStopsGrowingAtRadiusSix)
{
    // Off, so no glow: at 60 pixels high an unlimited lamp (radius 17.9) would cover x 24.
    const auto tall = paintSwitch(false, juce::Button::buttonNormal, 96, 60);
    const int c = 30;
    const auto plate = tall.getPixelAt(24, c);
    const auto plateTop = Theme::panelTop.interpolatedWith(Theme::panelBottom, 0.5f);
    EXPECT_NEAR(plate.getRed(), plateTop.getRed(), 3);
    EXPECT_NEAR(plate.getGreen(), plateTop.getGreen(), 3);
    EXPECT_NE(tall.getPixelAt(14, c), plate);
    EXPECT_EQ(tall.getPixelAt(21, c), plate) << "the rim of a radius-6 lamp ends at x 20.3";
}
} // namespace
} // namespace veltrane
