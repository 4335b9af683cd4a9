/*
 * Turns note numbers into names, octaves and frequencies by arithmetic alone.
 */
#include "dialogs/TunerNotes.h"

#include <cmath>

namespace veltrane::tuner
{
namespace
{
constexpr std::array<const char*, 12> names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
} // namespace

// In C++ -1 % 12 is -1; adding 12 makes it 11, "B".
juce::String noteName(int midiNote) { return names[(std::size_t) (((midiNote % 12) + 12) % 12)]; }

int noteOctave(int midiNote) { return midiNote / 12 - 1; }

float noteFrequency(int midiNote) { return 440.0f * std::pow(2.0f, (float) (midiNote - 69) / 12.0f); }
} // namespace veltrane::tuner
