#include "recording/GridSettings.h"

#include <algorithm>

namespace veltrane::recording
{
void clampGridSettings(GridSettings& target, const GridSettings& source)
{
    using L = GridLimits;
    GridSettings clamped;
    clamped.bpm = std::clamp(source.bpm, L::minBpm, L::maxBpm);
    clamped.beatsPerBar = std::clamp(source.beatsPerBar, L::minBeatsPerBar, L::maxBeatsPerBar);
    clamped.countInBars = std::clamp(source.countInBars, L::minCountInBars, L::maxCountInBars);
    clamped.clickLevelDb = std::clamp(source.clickLevelDb, L::minClickLevelDb, L::maxClickLevelDb);
    clamped.clickDuringTake = source.clickDuringTake;
    target = clamped;
}
} // namespace veltrane::recording
