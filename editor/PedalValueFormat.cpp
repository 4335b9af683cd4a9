/*
 * Turns plain parameter values into short knob texts, mostly with fewer decimals as the number
 * grows.
 */
#include "editor/PedalValueFormat.h"

#include <cmath>

namespace veltrane
{
juce::String formatKnobValue(double value)
{
    return juce::String(value, 2);
}

juce::String formatRateHz(double hz)
{
    // The limits test the value before rounding, so 9.996 still takes this branch and reads "10.00
    // Hz".
    if (hz < 10.0)
        return juce::String(hz, 2) + " Hz";
    if (hz < 100.0)
        return juce::String(hz, 1) + " Hz";
    // Halves away from zero, whatever the current rounding mode.
    return juce::String(static_cast<juce::int64>(std::lround(hz))) + " Hz";
}

juce::String formatRotarySpeed(double speed)
{
    // Both comparisons are strict, so 0.33 and 0.66 themselves read MID.
    if (speed < 0.33)
        return "SLOW";
    if (speed > 0.66)
        return "FAST";
    return "MID";
}

juce::String formatSeconds(double seconds)
{
    // 9.5 reads "9.50 s" and 12.34 reads "12.3 s".
    return juce::String(seconds, seconds < 10.0 ? 2 : 1) + " s";
}

juce::String formatMilliseconds(double ms)
{
    return juce::String(static_cast<juce::int64>(std::lround(ms))) + " ms";
}
} // namespace veltrane
