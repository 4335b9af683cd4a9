/*
 * Formats seconds as minutes, seconds and tenths, cut rather than rounded: 75.98 gives 01:15.9.
 * Negative and non-finite input gives 00:00.0, and minutes run past 59.
 */
#include "recording/ui/ClockFormat.h"

#include <cmath>

namespace veltrane::recording
{
juce::String formatClock(double seconds)
{
    const double x = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    const auto whole = static_cast<juce::int64>(x);
    const auto tenths = static_cast<int>((x - static_cast<double>(whole)) * 10.0);
    return juce::String(whole / 60).paddedLeft('0', 2) + ":" + juce::String(whole % 60).paddedLeft('0', 2) + "."
           + juce::String(juce::jlimit(0, 9, tenths));
}
} // namespace veltrane::recording
