#pragma once

// The compressor's static curve: gain in dB for an envelope level, with a soft knee that lies below the threshold
// (compression starts kneeDb under the threshold and reaches the full ratio at it).

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane::fx
{
inline double compressorGainDb(double envelope, double thresholdDb, double kneeDb, double ratio)
{
    const double levelDb = 20.0 * std::log10(std::max(envelope, std::numeric_limits<double>::min()));
    const double overshoot = std::max(0.0, levelDb - thresholdDb + kneeDb);
    // The 0.001 keeps a knee of 0 from dividing by zero; it then acts as a hard knee.
    const double weight = std::clamp(overshoot / (kneeDb + 0.001), 0.0, 1.0);
    return overshoot * weight * (1.0 - ratio) / (1.0 + weight * (ratio - 1.0));
}
} // namespace veltrane::fx
