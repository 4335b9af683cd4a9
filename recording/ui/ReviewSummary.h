#pragma once

#include "recording/TakeManifest.h"

#include <JuceHeader.h>

namespace veltrane::recording::ui
{
// The review dialog's take summary, one line per fact, in display order: when and how it was recorded, the backing,
// the grid, the video, the preset and the folder.
juce::StringArray takeSummaryLines(const TakeManifest& take, double sampleRate, double lengthSeconds);
} // namespace veltrane::recording::ui
