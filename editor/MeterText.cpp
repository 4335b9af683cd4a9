/*
 * Turns meter readings into short display texts, with non-finite values replaced before any number
 * is written.
 */
#include "editor/MeterText.h"

#include <algorithm>
#include <cmath>

namespace veltrane
{
namespace
{
constexpr float displayFloorDb = -120.0f;

bool belowFloor(float value) noexcept
{
    // The test is strict: -120.0 itself is still written as a number. Positive infinity counts as
    // below the floor too, so it reads "-inf".
    return !std::isfinite(value) || value < displayFloorDb;
}

juce::String oneDecimal(float value, const char* unit)
{
    return juce::String(value, 1) + unit;
}
} // namespace

juce::String formatLevel(float db)
{
    return belowFloor(db) ? juce::String("-inf") : oneDecimal(db, " dB");
}

juce::String formatLoudness(float lufs)
{
    return belowFloor(lufs) ? juce::String("-inf") : oneDecimal(lufs, " Lu");
}

juce::String formatDecibels(float db)
{
    return oneDecimal(std::isfinite(db) ? db : displayFloorDb, " dB");
}

juce::String formatHertz(float hz)
{
    // Has to come before the clamp, which would let NaN through to lround.
    if (!std::isfinite(hz))
        hz = 0.0f;
    // std::lround is undefined past the range of long; no audio frequency comes near the clamp.
    const long rounded = std::lround(std::clamp(hz, -1.0e9f, 1.0e9f));
    return juce::String(static_cast<juce::int64>(rounded)) + " Hz";
}

juce::String formatPeakReadout(float db)
{
    return belowFloor(db) ? juce::String("-inf dB") : oneDecimal(db, " dB");
}
} // namespace veltrane
