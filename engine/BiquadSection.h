#pragma once

#include "engine/Biquad.h"

namespace veltrane
{
// One second-order section in direct form I, single precision.
struct BiquadSection
{
    BiquadCoefficients c;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

    float process(float x) noexcept
    {
        const float y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void clear() noexcept { x1 = x2 = y1 = y2 = 0.0f; }
};
} // namespace veltrane
