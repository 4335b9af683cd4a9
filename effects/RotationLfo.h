#pragma once

// Quadrature LFO as an exact rotation that an impulse starts: after the first step `sine` follows sin(n * theta) and
// `cosine` follows cos(n * theta). Kept in 64-bit: a 32-bit pair gains about 1e-8 per step from the rounded
// coefficients, which compounds to a fourfold swing within an hour of audio.

#include <cmath>

namespace veltrane::fx
{
struct RotationLfo
{
    double sine = 0.0;
    double cosine = 0.0;
    bool started = false; // false until the impulse has been fed in
};

struct RotationStep
{
    double cosTheta = 1.0;
    double sinTheta = 0.0;
};

inline RotationStep rotationStep(double theta)
{
    return {std::cos(theta), std::sin(theta)};
}

inline void advanceLfo(RotationLfo& lfo, const RotationStep& step)
{
    const double previousSine = lfo.sine;
    lfo.sine = step.sinTheta * lfo.cosine + step.cosTheta * previousSine;
    lfo.cosine = -step.sinTheta * previousSine + step.cosTheta * lfo.cosine + (lfo.started ? 0.0 : 1.0);
    lfo.started = true;
}

// Puts a started pair back on the unit circle, so no amount of rounding can make the sweep grow or die out.
inline void renormaliseLfo(RotationLfo& lfo)
{
    if (!lfo.started)
        return;
    const double radius = std::sqrt(lfo.sine * lfo.sine + lfo.cosine * lfo.cosine);
    if (!(radius > 0.0) || !std::isfinite(radius))
    {
        lfo = {};
        return;
    }
    lfo.sine /= radius;
    lfo.cosine /= radius;
}
} // namespace veltrane::fx
