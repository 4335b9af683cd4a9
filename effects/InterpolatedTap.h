#pragma once

// Linear-interpolated read from a circular delay line whose length is a power of two. The tap sits `delay` samples
// behind the write index; both interpolation points are limited to 0..maxTap, and a delay whose whole part is below
// zero reads the newest sample twice.

#include <cmath>
#include <cstdint>

namespace veltrane::fx
{
template <typename Sample>
inline Sample readInterpolatedTap(const Sample* line, std::int32_t lengthMask, std::int32_t writeIndex, Sample delay,
                                  std::int32_t maxTap)
{
    // Keeps the whole-part conversion defined for any value the host may have written (NaN included).
    const Sample lowest = Sample(-2);
    const Sample highest = Sample(maxTap + 1);
    if (!(delay >= lowest))
        delay = lowest;
    else if (delay > highest)
        delay = highest;

    const auto whole = static_cast<std::int32_t>(delay); // toward zero
    std::int32_t first = whole;
    std::int32_t second = whole + 1;
    if (whole < 0)
        first = second = 0;
    if (first > maxTap)
        first = maxTap;
    if (second > maxTap)
        second = maxTap;

    // Above zero the whole part is already the floor.
    const Sample fraction = delay - (delay > Sample(0) ? static_cast<Sample>(whole) : std::floor(delay));
    // writeIndex is in 0..lengthMask and the taps are below the length, so adding the length keeps both positive.
    const std::int32_t length = lengthMask + 1;
    return line[(writeIndex - first + length) & lengthMask] * (Sample(1) - fraction)
           + line[(writeIndex - second + length) & lengthMask] * fraction;
}
} // namespace veltrane::fx
