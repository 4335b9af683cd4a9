/*
 * Defines the table that ties each footer caption to a snapshot field and the function that writes
 * it.
 */
#include "editor/LiveStatsRows.h"

#include "editor/MeterText.h"

namespace veltrane
{
using Stats = MeterValues::Snapshot;

// The footer matches row, column and remembered text by index, so reordering rows here reorders
// the display.
const std::array<LiveStatsRow, 7> liveStatsRows { {
    { "INPUT", formatLevel, &Stats::peakLeftDb },
    { "RMS", formatLevel, &Stats::rmsLeftDb },
    { "PEAK", formatLevel, &Stats::peakLeftDb },
    { "LUFS", formatLoudness, &Stats::loudnessLufs },
    { "CREST", formatDecibels, &Stats::crestDb },
    { "SPECTRAL CENTROID", formatHertz, &Stats::spectralCentroidHz },
    { "HARMONIC CONTENT", formatDecibels, &Stats::secondHarmonicDb },
} };
} // namespace veltrane
