#pragma once

#include "recording/TakeManifest.h"

#include <JuceHeader.h>

#include <optional>

namespace veltrane::recording
{
// The folder under the application folder that holds one staging folder per take uploaded with a trim.
juce::File pendingTrimRoot();

// The kept samples [begin, end) of stems whose shortest holds `shortest` samples, for in and out points in seconds
// (an out point of 0 or below keeps the rest). Nothing when the range is empty.
struct SampleRange
{
    juce::int64 begin = 0;
    juce::int64 end = 0;
};
std::optional<SampleRange> trimSampleRange(double inSeconds, double outSeconds, double sampleRate,
                                           juce::int64 shortest);

// Trimmed 24-bit WAV copies of a take's stems that are still to be uploaded.
struct StagedStems
{
    juce::File folder;      // where copies may exist, also after a failure (so the caller can remove it)
    juce::StringArray roles;
    juce::StringArray paths; // paths[i] is the copy of roles[i]
    double startSeconds = 0.0;
    double endSeconds = 0.0;
    juce::String failure; // empty when every copy was written
};

// Writes the copies into root / take id, replacing what an earlier attempt left there. The take folder is only read,
// and nothing is written outside that staging folder.
StagedStems stageTrimmedStems(const TakeManifest& manifest, const juce::File& root, double inSeconds,
                              double outSeconds);
} // namespace veltrane::recording
