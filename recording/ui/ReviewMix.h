#pragma once

#include <algorithm>
#include <cmath>

namespace veltrane::recording::ui
{
inline constexpr double mixLimitDb = 12.0;

// A stored or typed mix level made safe: sane values clamped to -12 ... +12 dB, anything else (not a number, or
// beyond 1000 in size) read as 0 dB.
inline double sanitiseMixDb(double x)
{
    if (std::isnan(x) || std::abs(x) > 1000.0)
        return 0.0;
    return std::clamp(x, -mixLimitDb, mixLimitDb);
}

// The review players' own gain range.
inline float reviewPlayerGainDb(double db) { return static_cast<float>(std::clamp(db, -60.0, 12.0)); }
} // namespace veltrane::recording::ui
