#pragma once

namespace veltrane
{
// The output card's peak-hold line, advanced once per editor tick: a new maximum is held for 14 ticks, then falls
// 1.5 dB per tick until it meets the current peak.
struct PeakHold
{
    static constexpr int heldTicks = 15;
    static constexpr float fallPerTickDb = 1.5f;

    // A level the meters cannot show as a number (NaN or infinite) counts as silence, so one bad block cannot
    // park the hold line at infinity or NaN for good.
    static float usableLevel(float db) noexcept;

    static void advance(float peakDb, float& holdDb, int& holdTicks) noexcept;
};
} // namespace veltrane
