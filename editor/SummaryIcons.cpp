/*
 * Draws a small amp head, a pedal and a connecting arrow from simple shapes, painted back to
 * front. The functions share no state beyond constant colours, and each sets the colours it needs,
 * so they can be called in any order; they leave the context's colour and font changed. Pedal and
 * arrow take the same left x, with the arrow's offset built in.
 */
#include "editor/SummaryIcons.h"

#include "editor/EditorFonts.h"
#include "editor/HeaderTexts.h"

namespace veltrane
{
namespace
{
const juce::Colour ampBody { 0xff1c181c };
const juce::Colour ampTrim { 0xa6dcb46e };
const juce::Colour ampPanel { 0xff261e18 };
const juce::Colour ampLettering { 0x99dcb46e };
const juce::Colour knobFace { 0xff3c383c };
const juce::Colour knobPointer { 0xbfdcb46e };
const juce::Colour pedalPlate { 0xff1c1c20 };
const juce::Colour connector { 0x73ffffff };

// Fixed margins can exceed a tiny area, so differences pass through here to avoid negative sizes.
float atLeastZero(float v) { return juce::jmax(v, 0.0f); }
} // namespace

void drawAmpHead(juce::Graphics& g, juce::Rectangle<float> area)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    g.setColour(ampBody);
    g.fillRoundedRectangle(area, 6.0f);
    g.setColour(ampTrim);
    // Insetting by half the 1.2 stroke keeps the trim's outer side on the cabinet's edge.
    g.drawRoundedRectangle(x + 0.6f, y + 0.6f, atLeastZero(w - 1.2f), atLeastZero(h - 1.2f), 5.6f, 1.2f);

    const float inner = atLeastZero(h - 8.0f);
    // For h = 40 the panel runs from y + 4 to y + 18: inner is 32, less 0.45 * 40 = 18, leaves 14.
    const juce::Rectangle<float> panel { x + 6.0f, y + 4.0f, atLeastZero(w - 12.0f), atLeastZero(inner - 0.45f * h) };
    g.setColour(ampPanel);
    g.fillRoundedRectangle(panel, 2.0f);
    g.setColour(ampLettering);
    g.setFont(fonts::bold(7.5f));
    g.drawText(headertext::maker, panel.toNearestInt(), juce::Justification::centred, false);

    // The knob band has the panel's height but sits lower: for h = 40 it runs from y + 22 to y +
    // 36, with centres at y + 29 and the radius capped at 4.
    const float k0 = y + 4.0f + 0.45f * h;
    const float kh = atLeastZero(inner - 0.45f * h);
    const float ky = k0 + 0.5f * kh;
    const float kr = juce::jmin(0.35f * kh, 4.0f);
    // Five equal cells with a knob in the middle of each: w = 56 gives cells of 8 and centres at x
    // + 12, 20, 28, 36 and 44.
    const float d = atLeastZero(w - 16.0f) / 5.0f;
    for (int i = 0; i < 5; ++i)
    {
        const float kx = x + 8.0f + (float(i) + 0.5f) * d;
        g.setColour(knobFace);
        g.fillEllipse(kx - kr, ky - kr, 2.0f * kr, 2.0f * kr);
        g.setColour(knobPointer);
        g.drawLine(kx, ky, kx + 0.6f * kr, ky - 0.6f * kr, 1.0f);
    }
}

void drawSummaryPedal(juce::Graphics& g, float x, float y, float h, juce::Colour accent)
{
    g.setColour(pedalPlate);
    g.fillRoundedRectangle(x, y, 36.0f, h, 4.0f);
    g.setColour(accent.withAlpha((juce::uint8) 0xd9));
    g.drawRoundedRectangle(x + 0.5f, y + 0.5f, 35.0f, atLeastZero(h - 1.0f), 3.75f, 1.2f);
    // Lamp and foot switch shrink on low pedals. For h = 40 both reach their caps: the lamp spans
    // y + 4 to y + 10, the switch y + 29 to y + 37.
    const float l = juce::jmin(0.18f * h, 3.0f);
    g.setColour(accent);
    g.fillEllipse(x + 18.0f - l, y + 4.0f, 2.0f * l, 2.0f * l);
    const float s = juce::jmin(0.2f * h, 4.0f);
    g.setColour(knobFace);
    g.fillEllipse(x + 18.0f - s, y + h - 2.0f * s - 3.0f, 2.0f * s, 2.0f * s);
}

void drawSummaryConnector(juce::Graphics& g, float x, float my)
{
    g.setColour(connector);
    // Starts 2 px beyond a 36 px wide pedal; the arrow's tip is where the line ends.
    g.drawLine(x + 38.0f, my, x + 46.0f, my, 1.2f);
    juce::Path tip;
    tip.addTriangle(x + 46.0f, my, x + 41.0f, my - 3.5f, x + 41.0f, my + 3.5f);
    g.fillPath(tip);
}
} // namespace veltrane
