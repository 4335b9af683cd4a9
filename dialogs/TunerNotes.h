#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Equal-tempered note names and frequencies at A4 = 440 Hz, and the open strings of standard guitar tuning.
namespace veltrane::tuner
{
// "C" to "B" by note number mod 12, counted non-negative.
juce::String noteName(int midiNote);
// MIDI convention: note 60 is C4.
int noteOctave(int midiNote);
// 440 x 2^((n - 69) / 12).
float noteFrequency(int midiNote);

struct OpenString
{
    const char* label;
    int midiNote;
};

// Low E to high E, as the tuner lays them out from left to right.
inline constexpr std::array<OpenString, 6> openStrings { { { "E", 40 },
                                                            { "A", 45 },
                                                            { "D", 50 },
                                                            { "G", 55 },
                                                            { "B", 59 },
                                                            { "E", 64 } } };
} // namespace veltrane::tuner
