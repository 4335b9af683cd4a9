#pragma once

#include <juce_core/juce_core.h>

namespace veltrane
{
// Texts of the meter readings. A value that is NaN or infinite reads as the formatter's floor, never "nan" or "inf":
// a broken block upstream must not put garbage on screen.

// "-inf" below -120 dB, else one decimal and " dB".
juce::String formatLevel(float db);

// "-inf" below -120 LUFS, else one decimal and " Lu".
juce::String formatLoudness(float lufs);

// One decimal and " dB", with no lower limit; a non-finite value reads "-120.0 dB".
juce::String formatDecibels(float db);

// Whole hertz, halves away from zero, and " Hz"; a non-finite value reads "0 Hz".
juce::String formatHertz(float hz);

// The output card's readout: "-inf dB" below -120 dB, else one decimal and " dB".
juce::String formatPeakReadout(float db);
} // namespace veltrane
