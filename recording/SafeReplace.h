#pragma once

#include <JuceHeader.h>

namespace veltrane::recording
{
// Replaces target's content with text (UTF-8) through a hidden temporary file next to it. The temporary file
// takes target's place only once every byte is on disk, so a full disk or a failed write leaves target whole.
// (The framework's replaceWithText moves a partly written temporary file over the target all the same.)
bool replaceFileSafely(const juce::File& target, const juce::String& text);
} // namespace veltrane::recording
