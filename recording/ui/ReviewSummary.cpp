/*
 * Turns a take's manifest into display lines, adding each fact in the order it is shown. The date,
 * audio format, grid and preset lines are left out when their data is missing; the backing, video
 * and folder lines are always there. Sample rate and length come from the caller rather than the
 * manifest.
 */
#include "recording/ui/ReviewSummary.h"

#include "recording/ui/ClockFormat.h"

#include <cstdio>

namespace veltrane::recording::ui
{
namespace
{
// The %g format drops trailing zeros, so 120.0 reads "120" and 92.5 reads "92.5".
juce::String shortNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return juce::String(text);
}

// A format other than the two named ones reads as full frame. The size is added only when both
// dimensions are positive.
juce::String videoLine(const TakeManifest::VideoMeta& video)
{
    juce::String line = "Video: ";
    if (video.format == "vertical_9x16")
        line << "vertical 9:16";
    else if (video.format == "horizontal_16x9")
        line << "horizontal 16:9";
    else
        line << "full frame";
    if (video.recordedWidth > 0 && video.recordedHeight > 0)
        line << juce::String::fromUTF8("  \xc2\xb7  ") << video.recordedWidth << juce::String::fromUTF8(" \xc3\x97 ")
             << video.recordedHeight;
    if (video.deviceName.isNotEmpty())
        line << juce::String::fromUTF8("  \xc2\xb7  ") << video.deviceName;
    return line;
}
} // namespace

juce::StringArray takeSummaryLines(const TakeManifest& take, double sampleRate, double lengthSeconds)
{
    const auto dot = juce::String::fromUTF8("  \xc2\xb7  ");
    juce::StringArray lines;
    if (take.createdAt.isNotEmpty())
        lines.add("Recorded " + take.createdAt);
    // One decimal is kept: 44100 gives "44.1 kHz" and 48000 gives "48.0 kHz".
    if (sampleRate > 0.0)
        lines.add(juce::String(sampleRate / 1000.0, 1) + " kHz" + dot + "24-bit" + dot + formatClock(lengthSeconds));
    lines.add(take.backingTrackId.isNotEmpty() ? "Played to a backing track from the pool"
                                               : "No pool backing track (local file, or silence)");
    if (take.grid.has_value())
        lines.add(shortNumber(take.grid->bpm) + " BPM" + dot + juce::String(take.grid->beatsPerBar) + "/4" + dot
                  + "bar 1 at " + formatClock(take.grid->gridStartSeconds));
    lines.add(take.video.has_value() ? videoLine(*take.video)
                                     : juce::String::fromUTF8("No video \xe2\x80\x94 audio only"));
    // A preset id shorter than eight characters is shown whole.
    if (take.presetId.isNotEmpty())
        lines.add("Preset " + take.presetId.substring(0, 8));
    lines.add(take.folder.getFullPathName());
    return lines;
}
} // namespace veltrane::recording::ui
