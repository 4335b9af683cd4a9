#pragma once

// Checks of the drive pedals' clipping tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane::fx::testing
{
// Fixed points of a clipping table and whether it is strictly monotone in the given direction.
struct TablePoint
{
    int index;
    float value;
};

inline void expectTable(const float* table, const std::vector<TablePoint>& points, double tolerance, bool rising)
{
    for (const auto& point : points)
        EXPECT_NEAR(table[point.index], point.value, tolerance) << "point " << point.index;
    for (int i = 0; i + 1 < 100; ++i)
    {
        if (rising)
            EXPECT_LT(table[i], table[i + 1]) << "between points " << i << " and " << i + 1;
        else
            EXPECT_GT(table[i], table[i + 1]) << "between points " << i << " and " << i + 1;
    }
}

// Second differences stay small against the first: no kinks between the fixed points.
inline double largestBend(const float* table)
{
    double worst = 0.0;
    for (int i = 1; i + 1 < 100; ++i)
    {
        const double left = table[i] - table[i - 1];
        const double right = table[i + 1] - table[i];
        worst = std::max(worst, std::fabs(right - left) / std::max(std::fabs(left), std::fabs(right)));
    }
    return worst;
}
} // namespace veltrane::fx::testing
