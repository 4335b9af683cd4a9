#pragma once

#include <juce_core/juce_core.h>

namespace veltrane::bench
{
// The tuner silent and with tones played into the processor, the pedal detail of a few pedals and the signal chain,
// each over the editor, as PNG files in the folder. False when a picture could not be written or a tone was not
// picked up.
bool tunerAndPedalPictures(const juce::File& folder);
} // namespace veltrane::bench
