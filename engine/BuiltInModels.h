#pragma once

#include <JuceHeader.h>

namespace veltrane
{
inline constexpr int builtInModelCount = 6;

// The capture file of a built-in amp model (the amp_model choice index), or an empty name above the last one.
const char* builtInModelFileName(int index) noexcept;

// Where a built-in model file is looked for: the user's application-data folder, "Veltrane", "Profiles", then the
// file name. Only composes the path; an index without a file name gives the "Profiles" folder itself.
juce::File builtInModelPath(int index);
} // namespace veltrane
