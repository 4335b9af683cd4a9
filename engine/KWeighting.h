#pragma once

#include "engine/BiquadSection.h"

namespace veltrane::kweighting
{
// The two stages of the loudness weighting of ITU-R BS.1770, designed for any rate with the audio-EQ-cookbook
// formulas rather than taken from the 48 kHz table, so every device rate gets the same curve.
BiquadCoefficients highShelf(double sampleRate);
BiquadCoefficients highPass(double sampleRate);
} // namespace veltrane::kweighting
