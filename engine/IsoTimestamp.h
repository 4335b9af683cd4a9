#pragma once

#include <juce_core/juce_core.h>

namespace veltrane
{
// YYYY-MM-DDThh:mm:ss.fff in local time, then "Z" when the local offset from UTC is zero, else ±hh:mm.
juce::String formatLocalTimestamp(juce::int64 millisSinceEpoch);

// The same form for a given offset from UTC in seconds (positive east of Greenwich).
juce::String formatTimestamp(juce::int64 millisSinceEpoch, int utcOffsetSeconds);
} // namespace veltrane
