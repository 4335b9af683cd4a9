#pragma once

// The clipping tables of the drive pedals: 100 points of a 32-bit float curve, STEP points per unit of the table's
// index variable, read with linear interpolation and held at the last point beyond the end.

#include <cstdint>

namespace veltrane::fx
{
constexpr int kDriveTableSize = 100;
constexpr double kDriveTableStep = 101.97;

// Table value at position = STEP x (index variable - table start). A position below 0 extends the first segment;
// from point 99 on the last point holds.
inline double lookupDriveTable(const float* table, double position)
{
    const auto j = static_cast<std::int32_t>(position); // truncates toward zero
    if (j >= kDriveTableSize - 1)
        return table[kDriveTableSize - 1];
    const double a = table[j];
    return a + (position - static_cast<double>(j)) * (static_cast<double>(table[j + 1]) - a);
}

// The compressed variable |x| / (|x| + 3) that spreads the tables over a wide input range.
inline double compressDriveInput(double magnitude)
{
    return magnitude / (magnitude + 3.0);
}

inline double signOf(double x)
{
    return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
}
} // namespace veltrane::fx
