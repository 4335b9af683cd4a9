#pragma once

#include <juce_core/juce_core.h>

namespace veltrane::recording
{
// Seconds as MM:SS.t: minutes and seconds padded to two digits, tenths truncated, negative times as 00:00.0.
juce::String formatClock(double seconds);
} // namespace veltrane::recording
