#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace veltrane
{
// The 73 host parameters in host order, built from the parameter table.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace veltrane
