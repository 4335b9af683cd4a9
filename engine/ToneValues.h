#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// How the tone document turns parameter values into numbers and back. All in single precision, as the parameters
// hold them.
namespace veltrane::tone
{
// A normalised value as the parameter's real value: clamped to 0..1, mapped onto the range, snapped to its step
// and clamped to its ends.
float realFromNormalised(const juce::NormalisableRange<float>& range, float normalised);

// A real value as the normalised one: snapped to the step and clamped first, then mapped back to 0..1.
float normalisedFromReal(const juce::NormalisableRange<float>& range, float real);

// Six decimals, half away from zero, in double precision: a stored 0.35f is written as 0.35.
double roundToSixDecimals(float value);

// A JSON number that can be used as one: an integer or a finite double.
bool isFiniteNumber(const juce::var& value);
} // namespace veltrane::tone
