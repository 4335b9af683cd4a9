#pragma once

#include "engine/MeterValues.h"

#include <juce_core/juce_core.h>

#include <array>

namespace veltrane
{
// One column of the live statistics footer: its caption, the reading it shows and how that reading is written.
struct LiveStatsRow
{
    const char* label;
    juce::String (*format)(float);
    float MeterValues::Snapshot::*value;

    juce::String text(const MeterValues::Snapshot& stats) const { return format(stats.*value); }
};

// In display order. INPUT and PEAK both show the left peak of the processed output.
extern const std::array<LiveStatsRow, 7> liveStatsRows;
} // namespace veltrane
