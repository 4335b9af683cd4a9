#pragma once

#include <JuceHeader.h>

#include <optional>

namespace veltrane::recording
{
// The length of a WAV file in seconds; nothing when it cannot be read as WAV or holds no sample.
std::optional<double> probeWavDuration(const juce::File& file);
} // namespace veltrane::recording
