#include "editor/VeltraneLookAndFeel.h"

#include "editor/EditorFonts.h"
#include "editor/RotaryKnobGeometry.h"

#include <cmath>

namespace veltrane
{
namespace
{
const juce::Colour white = juce::Colours::white;
const juce::Colour black = juce::Colours::black;
} // namespace

VeltraneLookAndFeel::VeltraneLookAndFeel()
{
    fonts::installDefaultTypeface();

    setColour(juce::ResizableWindow::backgroundColourId, juce::Colour(0xff141418));
    setColour(juce::Label::textColourId, white);
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour(juce::Slider::textBoxBackgroundColourId, juce::Colour(0xff0e0e12));
    setColour(juce::Slider::textBoxTextColourId, white.withAlpha((juce::uint8) 0xeb));
    setColour(juce::Slider::rotarySliderOutlineColourId, juce::Colour(0xff222228));
    setColour(juce::Slider::rotarySliderFillColourId, juce::Colour(0xffdcc878));
    setColour(juce::Slider::thumbColourId, white);
    setColour(juce::ComboBox::backgroundColourId, juce::Colour(0xff1c1c20));
    setColour(juce::ComboBox::textColourId, white);
    setColour(juce::ComboBox::outlineColourId, juce::Colour(0xff323238));
    setColour(juce::ComboBox::arrowColourId, white.withAlpha((juce::uint8) 0xb2));
    setColour(juce::ComboBox::buttonColourId, juce::Colour(0xff28282e));
    setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xff18181c));
    setColour(juce::PopupMenu::textColourId, white.withAlpha((juce::uint8) 0xeb));
    setColour(juce::PopupMenu::highlightedBackgroundColourId, juce::Colour(0xff3c3c46));
}

juce::Font VeltraneLookAndFeel::getPopupMenuFont() { return fonts::plain(12.0f); }

void VeltraneLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;
    const float corner = 10.0f;

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff24242a), 0.0f, 0.0f, juce::Colour(0xff141418), 0.0f, h,
                                           false));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, corner);

    g.setColour(box.findColour(juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle(0.5f, 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f), corner, 1.0f);

    const float z = std::min(0.4f * h, 8.0f);
    const float ax = w - 18.0f;
    const float my = 0.5f * h;
    juce::Path arrow;
    arrow.addTriangle(ax - 0.5f * z, my - 0.3f * z, ax + 0.5f * z, my - 0.3f * z, ax, my + 0.5f * z);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(arrow);
}

juce::Font VeltraneLookAndFeel::getComboBoxFont(juce::ComboBox&) { return fonts::plain(13.0f); }

juce::Font VeltraneLookAndFeel::getLabelFont(juce::Label& label) { return fonts::plain(label.getFont().getHeight()); }

void VeltraneLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto geo = RotaryKnobGeometry::forBox((float) x, (float) y, (float) width, (float) height);
    const float cx = geo.cx, cy = geo.cy, t = geo.track, r = geo.arcRadius, k = geo.knobRadius;
    const auto fill = slider.findColour(juce::Slider::rotarySliderFillColourId);
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    if (geo.drawsArcs())
    {
        const juce::PathStrokeType stroke(t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        juce::Path background;
        background.addCentredArc(cx, cy, r, r, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
        g.setColour(slider.findColour(juce::Slider::rotarySliderOutlineColourId).withAlpha((juce::uint8) 0x8c));
        g.strokePath(background, stroke);

        juce::Path value;
        value.addCentredArc(cx, cy, r, r, 0.0f, rotaryStartAngle, angle, true);
        g.setColour(fill);
        g.strokePath(value, stroke);
        g.setColour(fill.withAlpha((juce::uint8) 0x2e));
        g.strokePath(value, juce::PathStrokeType(2.4f * t, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
    }

    if (!geo.drawsKnob())
        return;

    const juce::Rectangle<float> knob(cx - k, cy - k, 2.0f * k, 2.0f * k);
    g.setColour(black.withAlpha((juce::uint8) 0x8c));
    g.fillEllipse(knob.translated(0.0f, 2.0f));

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff46464e), knob.getX(), knob.getY(),
                                           juce::Colour(0xff1e1e24), knob.getX(), knob.getBottom(), false));
    g.fillEllipse(knob);

    g.setColour(black.withAlpha((juce::uint8) 0x73));
    g.drawEllipse(knob, 1.0f);

    const float hr = 0.85f * k;
    const float highlightTop = cy - 0.25f * k - hr;
    g.setGradientFill(juce::ColourGradient(white.withAlpha((juce::uint8) 0x29), cx, highlightTop,
                                           white.withAlpha((juce::uint8) 0), cx, cy - 0.25f * k, true));
    g.fillEllipse(cx - hr, highlightTop, 2.0f * hr, 2.0f * hr);

    const float sinA = std::sin(angle), cosA = std::cos(angle);
    const juce::Line<float> pointer(cx + 0.3f * k * sinA, cy - 0.3f * k * cosA, cx + 0.9f * k * sinA,
                                    cy - 0.9f * k * cosA);
    g.setColour(black.withAlpha((juce::uint8) 0x99));
    g.drawLine(pointer, 4.5f);
    g.setColour(fill.brighter(0.35f));
    g.drawLine(pointer, 2.8f);
    g.setColour(fill.brighter(0.5f));
    g.fillEllipse(pointer.getEndX() - 2.2f, pointer.getEndY() - 2.2f, 4.4f, 4.4f);
}

juce::Label* VeltraneLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox(slider);

    const auto font = fonts::plain(11.0f);
    if (label->getFont() != font)
        label->setFont(font);
    if (label->getMinimumHorizontalScale() != 0.9f)
        label->setMinimumHorizontalScale(0.9f);
    if (label->getJustificationType() != juce::Justification::centred)
        label->setJustificationType(juce::Justification::centred);

    label->setColour(juce::Label::textColourId, slider.findColour(juce::Slider::textBoxTextColourId));
    label->setColour(juce::Label::backgroundColourId, slider.findColour(juce::Slider::textBoxBackgroundColourId));
    label->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    return label;
}
} // namespace veltrane
