#pragma once

// A second-order section in transposed direct form II that computes exactly what the framework's IIR filter computes
// sample by sample: the coefficients normalised the way that filter normalises them (each multiplied by 1 / a0), the
// same products and sums in the same order. It leaves out that filter's per-sample order check and shared
// coefficient object, so a channel's state can stay in registers across a block.

#include <array>

namespace veltrane::fx
{
struct FrameworkBiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

struct FrameworkBiquadState
{
    float s0 = 0.0f, s1 = 0.0f;
};

// From the framework's { b0, b1, b2, a0, a1, a2 }; an a0 of 0 gives all-zero coefficients, as there.
inline FrameworkBiquadCoefficients frameworkBiquad(const std::array<float, 6>& raw)
{
    const float a0Inverse = raw[3] != 0.0f ? 1.0f / raw[3] : 0.0f;
    return {raw[0] * a0Inverse, raw[1] * a0Inverse, raw[2] * a0Inverse, raw[4] * a0Inverse, raw[5] * a0Inverse};
}

inline float runFrameworkBiquad(const FrameworkBiquadCoefficients& c, FrameworkBiquadState& s, float x)
{
    const float y = c.b0 * x + s.s0;
    s.s0 = c.b1 * x - c.a1 * y + s.s1;
    s.s1 = c.b2 * x - c.a2 * y;
    return y;
}
} // namespace veltrane::fx
