#pragma once

#include "engine/Biquad.h"

#include <array>

namespace veltrane
{
// The four bands of the tone stage, in signal order.
enum class ToneBand
{
    bass,
    middle,
    treble,
    presence
};

inline constexpr std::array<ToneBand, 4> toneBands {ToneBand::bass, ToneBand::middle, ToneBand::treble,
                                                    ToneBand::presence};

// Boost or cut in dB for a 0..1 control: none at the middle of the control.
float toneBandGainDb(ToneBand band, float control) noexcept;

// Bass: low shelf at 150 Hz, ±20 dB. Middle: peak at 425 Hz, ±15 dB, narrower when cutting (Q 1.5) than when
// boosting (Q 0.7). Treble: high shelf at 1800 Hz, ±10 dB. Presence: high shelf at 3000 Hz, ±12 dB.
BiquadCoefficients toneBandCoefficients(ToneBand band, float control, double sampleRate) noexcept;

// The 60 Hz high-pass after the master level that keeps rumble and DC out of the pedals.
BiquadCoefficients rumbleHighPassCoefficients(double sampleRate) noexcept;
} // namespace veltrane
