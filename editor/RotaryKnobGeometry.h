#pragma once

#include <algorithm>

namespace veltrane
{
// The measures of a rotary knob drawn in a box: track thickness, arc radius and knob radius. A box too small for a
// part leaves that part out instead of drawing it with a negative radius.
struct RotaryKnobGeometry
{
    float cx = 0.0f, cy = 0.0f;
    float size = 0.0f;      // the smaller side less a 2 px margin each way
    float track = 2.0f;     // arc stroke thickness
    float arcRadius = 0.0f; // centre line of the arcs
    float knobRadius = 0.0f;

    bool drawsArcs() const noexcept { return arcRadius > 0.0f; }
    bool drawsKnob() const noexcept { return knobRadius > 0.0f; }

    static RotaryKnobGeometry forBox(float x, float y, float width, float height) noexcept
    {
        RotaryKnobGeometry g;
        g.cx = x + 0.5f * width;
        g.cy = y + 0.5f * height;
        g.size = std::min(width, height) - 4.0f;
        g.track = std::max(0.06f * g.size, 2.0f);
        g.arcRadius = 0.5f * g.size - 0.5f * g.track;
        g.knobRadius = 0.5f * g.size - g.track - 4.0f;
        return g;
    }
};
} // namespace veltrane
