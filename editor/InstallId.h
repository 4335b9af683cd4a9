#pragma once

#include <juce_core/juce_core.h>

namespace veltrane::installid
{
inline constexpr const char* title = "Debug: InstallId";
inline constexpr const char* fileName = "config.json";

// The installation id kept in file: its "install_id" when that is a non-empty text (the file is left alone);
// otherwise a new random id, written with "schema_version" 1 over whatever the file held. A file that cannot be
// written is not reported; the new id is returned all the same.
juce::String readOrCreate(const juce::File& file);

// "config.json" in the application folder.
juce::File configFile();

// The process's id: read or made from configFile() on the first call only, then the same text for the rest of
// the process, whatever the file says later.
juce::String forThisProcess();
} // namespace veltrane::installid
