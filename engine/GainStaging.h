#pragma once

#include <cmath>

namespace veltrane
{
inline float decibelsToGain(float db) noexcept { return std::pow(10.0f, db / 20.0f); }

// The input gain drives the amp model: ±20 dB around unity at the middle of the control.
inline float inputGainDb(float control) noexcept { return (control - 0.5f) * 40.0f; }

// The master level after the tone stage: ±40 dB.
inline float masterGainDb(float control) noexcept { return (control - 0.5f) * 80.0f; }

// Leaves everything up to 0.92 untouched and bends the rest smoothly towards, never past, full scale.
inline float softClip(float x) noexcept
{
    constexpr float knee = 0.92f;
    constexpr float headroom = 1.0f - knee;
    const float magnitude = std::abs(x);
    if (magnitude <= knee)
        return x;
    return std::copysign(knee + headroom * std::tanh((magnitude - knee) / headroom), x);
}
} // namespace veltrane
