#pragma once

#include <juce_core/juce_core.h>

namespace veltrane::ui
{
// "Licenses" in the application folder: where the full licence texts compiled into the program are put for the user.
juce::File licensesFolder();

// Creates the folder (with its parents) and writes every compiled-in licence text into it under its own file name,
// rewriting a file only when its content differs. True when every text is in place.
bool installLicenseTexts(const juce::File& folder);

// The file names of the compiled-in licence texts.
juce::StringArray licenseTextNames();
} // namespace veltrane::ui
