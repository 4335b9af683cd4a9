#pragma once

#include <JuceHeader.h>

#include <cmath>

namespace veltrane::recording::ui
{
// Seconds as MM:SS.t, tenths truncated; minutes grow past two digits, negative times read 00:00.0.
inline juce::String formatClock(double seconds)
{
    if (!(seconds > 0.0))
        seconds = 0.0;
    const auto tenths = static_cast<long long>(std::floor(seconds * 10.0 + 1.0e-6));
    const auto minutes = tenths / 600;
    const auto secs = (tenths / 10) % 60;
    return juce::String(minutes).paddedLeft('0', 2) + ":" + juce::String(secs).paddedLeft('0', 2) + "."
           + juce::String(tenths % 10);
}
} // namespace veltrane::recording::ui
