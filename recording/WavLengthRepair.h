#pragma once

#include <JuceHeader.h>

namespace veltrane::recording
{
// Makes a 16/24/32-bit RIFF WAV file whose sample data ends with the file (no chunks after it) describe exactly
// the whole frames that are there: cuts a partial frame, then sets the data and RIFF sizes. dataStart is the byte
// offset of the first sample. Returns the number of frames the file now holds, or -1 when it is not such a file.
juce::int64 repairWavLength(const juce::File& file, juce::int64 dataStart, int bytesPerFrame);
} // namespace veltrane::recording
