#pragma once

namespace veltrane::recording
{
// Tempo and click settings of a take, as the record dialog gathers them and the metronome uses them.
struct GridSettings
{
    double bpm = 120.0;
    int beatsPerBar = 4;
    int countInBars = 1;
    float clickLevelDb = -10.0f;
    bool clickDuringTake = false;
};

struct GridLimits
{
    static constexpr double minBpm = 40.0, maxBpm = 240.0;
    static constexpr int minBeatsPerBar = 1, maxBeatsPerBar = 12;
    static constexpr int minCountInBars = 0, maxCountInBars = 4;
    static constexpr float minClickLevelDb = -40.0f, maxClickLevelDb = 0.0f;
};

// Stores into target a copy of source with every field forced into its range (the click flag is copied as is).
void clampGridSettings(GridSettings& target, const GridSettings& source);
} // namespace veltrane::recording
