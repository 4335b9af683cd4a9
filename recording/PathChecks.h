#pragma once

#include <JuceHeader.h>

namespace veltrane::recording
{
// True when child is a plain entry (no "." or "..", no separator in its name) directly inside parent, with both
// compared after resolving links and "..", so no spelling of a path can reach outside parent.
bool isDirectChildOf(const juce::File& child, const juce::File& parent);
} // namespace veltrane::recording
