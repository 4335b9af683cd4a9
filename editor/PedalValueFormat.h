#pragma once

#include <juce_core/juce_core.h>

// Texts of the pedal knobs; each takes the parameter's plain value.
namespace veltrane
{
juce::String formatKnobValue(double value);
juce::String formatRateHz(double hz);
juce::String formatRotarySpeed(double speed);
juce::String formatSeconds(double seconds);
juce::String formatMilliseconds(double ms);
} // namespace veltrane
