#pragma once

#include <juce_core/juce_core.h>

namespace veltrane
{
// The application folder (the user's application-data folder + "Veltrane"; ~/.config/Veltrane on Linux). Created
// with its parents when nothing stands at the path; a file there is left alone. The path is returned either way.
juce::File appDataFolder();

// appDataFolder() + "Presets", created the same way.
juce::File presetsFolder();
} // namespace veltrane
