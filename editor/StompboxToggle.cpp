/*
 * Draws a foot switch from the button's toggle state: plate, lamp, label, and last a pressed or
 * hover effect over them. Painting keeps no state of its own, so the lamp and the text agree
 * whether a click or a bound parameter changed the button. The lamp and label positions both
 * follow from the plate's height.
 */
#include "editor/StompboxToggle.h"

#include "editor/EditorFonts.h"
#include "editor/Theme.h"

namespace veltrane
{
namespace
{
constexpr float plateInset = 2.0f;
constexpr float plateCorner = 10.0f;
constexpr float lampX = 14.0f;

// The uint8 type matters: it selects the 0 to 255 overload of withAlpha, while a float would be
// read as 0 to 1.
juce::Colour blackAt(juce::uint8 alpha) { return juce::Colours::black.withAlpha(alpha); }
juce::Colour whiteAt(juce::uint8 alpha) { return juce::Colours::white.withAlpha(alpha); }

// Paints back to front around the centre (lampX, c) with radius r: glow when on, lamp body,
// highlight, dark ring.
void paintLamp(juce::Graphics& g, juce::Colour onColour, bool on, float r, float c)
{
    juce::Colour lamp;
    if (on)
    {
        g.setColour(onColour.withAlpha(juce::uint8(0x66)));
        // At the largest radius, 6, the glow spans x from 2 to 26 and so starts exactly at the
        // plate's left edge.
        g.fillEllipse(lampX - 2.0f * r, c - 2.0f * r, 4.0f * r, 4.0f * r);
        lamp = onColour.brighter(0.1f);
    }
    else
    {
        lamp = onColour.withAlpha(juce::uint8(0x2e)).withMultipliedBrightness(0.4f);
    }

    // The radial gradient is brightest above the centre and reaches the plain lamp colour at the
    // bottom edge, 1.4 r away.
    g.setGradientFill(juce::ColourGradient(lamp.brighter(0.55f), lampX, c - 0.4f * r, lamp, lampX, c + r, true));
    g.fillEllipse(lampX - r, c - r, 2.0f * r, 2.0f * r);

    g.setColour(whiteAt(on ? 0x8c : 0x2e));
    g.fillEllipse(lampX - 0.3f * r, c - 0.55f * r, 0.55f * r, 0.55f * r);

    g.setColour(blackAt(0x73));
    g.drawEllipse(lampX - 1.05f * r, c - 1.05f * r, 2.1f * r, 2.1f * r, 0.8f);
}
} // namespace

StompboxToggle::StompboxToggle()
{
    setClickingTogglesState(true);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void StompboxToggle::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const bool on = getToggleState();
    const float w = float(getWidth());
    const float h = float(getHeight());
    const float W = juce::jmax(w - 2.0f * plateInset, 0.0f);
    const float H = juce::jmax(h - 2.0f * plateInset, 0.0f);
    const juce::Rectangle<float> plate(plateInset, plateInset, W, H);
    // Half a pixel inside the plate, so a 1 px stroke covers 2 to 3 and does not spill over the
    // plate's edge.
    const juce::Rectangle<float> rim(2.5f, 2.5f, juce::jmax(W - 1.0f, 0.0f), juce::jmax(H - 1.0f, 0.0f));

    g.setGradientFill(juce::ColourGradient(Theme::panelTop, plateInset, plateInset, Theme::panelBottom, plateInset,
                                           plateInset + H, false));
    g.fillRoundedRectangle(plate, plateCorner);
    g.setColour(blackAt(0x59));
    g.drawRoundedRectangle(rim, plateCorner - 0.25f, 1.0f);

    // The lamp grows with the plate until its radius reaches 6.
    const float r = juce::jmin(6.0f, 0.32f * H);
    // For a button 30 high, H is 26 and 0.32 * 26 = 8.32 is capped to 6; the centre lies at 13 + 2
    // = 15.
    paintLamp(g, onColour, on, r, H / 2.0f + plateInset);

    // With r = 6 the label starts at 28, just right of the glow, and its width ends it at the
    // plate's right edge.
    const float labelX = r + 22.0f;
    g.setColour(whiteAt(on ? 0xeb : 0x73));
    g.setFont(fonts::bold(11.5f));
    g.drawText(on ? "ON" : "OFF",
               juce::Rectangle<int>(juce::roundToInt(labelX), juce::roundToInt(plateInset),
                                    juce::roundToInt(W + plateInset - labelX), juce::roundToInt(H)),
               juce::Justification::centredLeft, false);

    // Pressed takes precedence over hover, so the two effects are not drawn together.
    if (down)
    {
        g.setColour(blackAt(0x2e));
        g.fillRoundedRectangle(plate, plateCorner);
    }
    else if (highlighted)
    {
        g.setColour(onColour.withAlpha(juce::uint8(0x2e)));
        g.drawRoundedRectangle(rim, plateCorner - 0.25f, 1.5f);
    }
}
} // namespace veltrane
