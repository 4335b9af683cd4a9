#pragma once

// Second-order Butterworth sections for the echo's feedback path: bilinear transform with a prewarped constant
// K = tan(pi * f / fs), run in direct form II so the state is the two past internal values.

#include <cmath>

namespace veltrane::fx
{
struct DidestFilterCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

struct DidestFilterState
{
    float w1 = 0.0f, w2 = 0.0f;
};

inline DidestFilterCoefficients butterworthLowPass(float k)
{
    const float root2 = 1.41421356f;
    const float k2 = k * k;
    const float norm = 1.0f / (1.0f + root2 * k + k2);
    DidestFilterCoefficients c;
    c.b0 = k2 * norm;
    c.b1 = 2.0f * c.b0;
    c.b2 = c.b0;
    c.a1 = 2.0f * (k2 - 1.0f) * norm;
    c.a2 = (1.0f - root2 * k + k2) * norm;
    return c;
}

inline DidestFilterCoefficients butterworthHighPass(float k)
{
    const float root2 = 1.41421356f;
    const float k2 = k * k;
    const float norm = 1.0f / (1.0f + root2 * k + k2);
    DidestFilterCoefficients c;
    c.b0 = norm;
    c.b1 = -2.0f * norm;
    c.b2 = norm;
    c.a1 = 2.0f * (k2 - 1.0f) * norm;
    c.a2 = (1.0f - root2 * k + k2) * norm;
    return c;
}

inline float runDidestFilter(const DidestFilterCoefficients& c, DidestFilterState& s, float x)
{
    const float w = x - c.a1 * s.w1 - c.a2 * s.w2;
    const float y = c.b0 * w + c.b1 * s.w1 + c.b2 * s.w2;
    s.w2 = s.w1;
    s.w1 = w;
    return y;
}
} // namespace veltrane::fx
