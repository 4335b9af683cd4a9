// The look-and-feel: knob measures and drawing (down to boxes too small for a knob), the combo box arrow, the fonts
// it hands out, the slider value box, and the default typeface that must hold the design's symbols.
#include "EditorTestSupport.h"

#include "editor/EditorFonts.h"
#include "editor/RotaryKnobGeometry.h"
#include "editor/VeltraneLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane
{
namespace
{
struct KnobCase
{
    float side;
    float track, arcRadius, knobRadius;
    bool arcs, knob;
};

TEST(KnobGeometry, MeasuresFollowTheSmallerSide)
{
    const KnobCase cases[] = {
        { 60.0f, 3.36f, 26.32f, 20.64f, true, true },
        { 37.0f, 2.0f, 15.5f, 10.5f, true, true }, // 0.06 s is below the 2 px minimum
        { 20.0f, 2.0f, 7.0f, 2.0f, true, true },
        { 16.0f, 2.0f, 5.0f, 0.0f, true, false }, // no room for a knob body: arcs only
        { 10.0f, 2.0f, 2.0f, -3.0f, true, false },
        { 5.0f, 2.0f, -0.5f, -5.5f, false, false }, // nothing fits
    };
    for (const auto& c : cases)
    {
        const auto g = RotaryKnobGeometry::forBox(0.0f, 0.0f, c.side, c.side + 20.0f);
        EXPECT_NEAR(g.track, c.track, 1e-4f) << c.side;
        EXPECT_NEAR(g.arcRadius, c.arcRadius, 1e-4f) << c.side;
        EXPECT_NEAR(g.knobRadius, c.knobRadius, 1e-4f) << c.side;
        EXPECT_EQ(g.drawsArcs(), c.arcs) << c.side;
        EXPECT_EQ(g.drawsKnob(), c.knob) << c.side;
    }
}

class Look : public ::testing::Test
{
protected:
    // A knob drawn alone on a transparent image, with the framework's default rotary angles.
    juce::Image drawKnob(int side, double position)
    {
        slider.setLookAndFeel(&look);
        slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange(0.0, 1.0);
        slider.setValue(position, juce::dontSendNotification);
        slider.setSize(side, side);
        auto image = testing::render(slider);
        slider.setLookAndFeel(nullptr);
        return image;
    }

    // Where the pointer's outer end lies for a 60 px knob at an angle (0 up, clockwise).
    static juce::Point<int> pointerTip(float angle)
    {
        const float k = 20.64f;
        return { (int) std::floor(30.0f + 0.9f * k * std::sin(angle)),
                 (int) std::floor(30.0f - 0.9f * k * std::cos(angle)) };
    }

    VeltraneLookAndFeel look;
    juce::Slider slider;
};

TEST_F(Look, PointerMarksTheValueBetweenTheEndAngles)
{
    const auto params = slider.getRotaryParameters();
    const auto tipColour = juce::Colour(0xffdcc878).brighter(0.5f);
    for (double position : { 0.0, 1.0 })
    {
        const auto image = drawKnob(60, position);
        const auto at = pointerTip(position == 0.0 ? params.startAngleRadians : params.endAngleRadians);
        const auto away = pointerTip(position == 0.0 ? params.endAngleRadians : params.startAngleRadians);
        EXPECT_TRUE(testing::near(image.getPixelAt(at.x, at.y), tipColour, 12))
            << position << ": " << image.getPixelAt(at.x, at.y).toString();
        EXPECT_FALSE(testing::near(image.getPixelAt(away.x, away.y), tipColour, 40)) << position;
    }
    // The knob body's gradient runs from light at the top to dark at the bottom.
    const auto image = drawKnob(60, 0.5);
    EXPECT_GT(image.getPixelAt(30, 14).getBrightness(), image.getPixelAt(30, 46).getBrightness());
}

TEST_F(Look, KnobsTooSmallForABodyDrawWhatFits)
{
    // 16 px: the value arc still shows, nothing else; 5 px: nothing at all, and no negative radius anywhere.
    const auto arcOnly = drawKnob(16, 1.0);
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            opaque += arcOnly.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(arcOnly.getPixelAt(8, 8).getAlpha(), 0); // no body in the middle

    const auto nothing = drawKnob(5, 0.5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(nothing.getPixelAt(x, y).getAlpha(), 0);
}

TEST_F(Look, ComboBoxArrowIsCappedAtEightPixels)
{
    juce::ComboBox box;
    box.setLookAndFeel(&look);
    for (auto [height, size] : { std::pair { 24, 8.0f }, { 15, 6.0f } })
    {
        box.setSize(180, height);
        juce::Image image(juce::Image::ARGB, 180, height, true);
        {
            juce::Graphics g(image);
            look.drawComboBox(g, 180, height, false, 0, 0, 0, 0, box);
        }
        const float my = 0.5f * (float) height;
        // Inside the arrow, on its centre line: the light arrow colour.
        const auto inside = image.getPixelAt(162, (int) (my + 0.1f * size));
        EXPECT_GT(inside.getBrightness(), 0.5f) << height;
        // The row just past the tip (my + 0.5 z) is plain body; an uncapped 9.6 px arrow at height 24 reaches into it.
        const int pastTipRow = (int) std::ceil(my + 0.5f * size);
        const auto pastTip = image.getPixelAt(162, pastTipRow);
        const auto body = image.getPixelAt(100, pastTipRow);
        EXPECT_LT(pastTip.getBrightness(), body.getBrightness() + 0.02f) << height;
    }
    box.setLookAndFeel(nullptr);
}

TEST_F(Look, FontsAreTheDefaultFaceAndLabelsArePlain)
{
    EXPECT_EQ(look.getPopupMenuFont().getHeight(), 12.0f);
    juce::ComboBox box;
    EXPECT_EQ(look.getComboBoxFont(box).getHeight(), 13.0f);

    juce::Label label;
    label.setFont(fonts::bold(10.0f).italicised());
    const auto font = look.getLabelFont(label);
    EXPECT_EQ(font.getHeight(), 10.0f);
    EXPECT_FALSE(font.isBold());
    EXPECT_FALSE(font.isItalic());
    EXPECT_EQ(font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

TEST_F(Look, SliderValueBoxTakesTheSlidersColours)
{
    juce::Slider knob(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setLookAndFeel(&look);
    std::unique_ptr<juce::Label> box(look.createSliderTextBox(knob));
    EXPECT_EQ(box->getFont().getHeight(), 11.0f);
    EXPECT_FALSE(box->getFont().isBold());
    EXPECT_EQ(box->getJustificationType(), juce::Justification::centred);
    EXPECT_FLOAT_EQ(box->getMinimumHorizontalScale(), 0.9f);
    EXPECT_EQ(box->findColour(juce::Label::textColourId), juce::Colour(0xebffffff));
    EXPECT_EQ(box->findColour(juce::Label::backgroundColourId), juce::Colour(0xff0e0e12));
    EXPECT_EQ(box->findColour(juce::Label::outlineColourId), juce::Colours::transparentBlack);

    knob.setColour(juce::Slider::textBoxTextColourId, juce::Colour(0xff112233));
    knob.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colour(0xff445566));
    box.reset(look.createSliderTextBox(knob));
    EXPECT_EQ(box->findColour(juce::Label::textColourId), juce::Colour(0xff112233));
    EXPECT_EQ(box->findColour(juce::Label::backgroundColourId), juce::Colour(0xff445566));
    knob.setLookAndFeel(nullptr);
}

TEST_F(Look, DefaultFaceHoldsTheDesignsSymbols)
{
    if (!juce::Font::findAllTypefaceNames().contains(fonts::preferredSansFamily))
        GTEST_SKIP() << "DejaVu Sans is not installed (scripts/install-deps.sh installs it)";
    EXPECT_EQ(fonts::resolvedSansFamily(), fonts::preferredSansFamily);
    EXPECT_TRUE(fonts::italic(14.0f).isItalic());
    EXPECT_NE(fonts::italic(14.0f).getTypefacePtr()->getStyle(), fonts::plain(14.0f).getTypefacePtr()->getStyle());

    // A missing glyph would draw as the face's empty box or nothing; each symbol must have an outline of its own.
    const auto face = fonts::plain(20.0f).getTypefacePtr();
    for (const char* symbol : { "\xe2\x97\x8f", "\xe2\x9a\x99", "\xe2\x96\xb8", "\xc3\x97", "\xe2\x9a\xa0",
                                "\xe2\x86\x92", "\xe2\x9c\x95", "\xe2\x80\x94", "\xc2\xb7", "\xe2\x80\xa6" })
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        face->getGlyphPositions(juce::String::fromUTF8(symbol), glyphs, offsets);
        ASSERT_EQ(glyphs.size(), 1) << symbol;
        juce::Path outline;
        EXPECT_TRUE(face->getOutlineForGlyph(glyphs[0], outline)) << symbol;
        EXPECT_FALSE(outline.isEmpty()) << symbol;
    }
}
} // namespace
} // namespace veltrane
