#pragma once

#include <juce_core/juce_core.h>

// The editor's side of the release check: the header's update and dismiss buttons and a toast once per editor.
// The handlers are members of the editor content (showUpdateAvailable, dismissUpdate, openUpdatePage).
namespace veltrane::updatenotice
{
inline constexpr const char* buttonPrefix = "UPDATE ";
inline constexpr const char* toastTitle = "Update available";
inline constexpr const char* pageRefusedTitle = "Release page not opened";

// "Veltrane <version> is out — click UPDATE in the header to download."
juce::String toastMessage(const juce::String& version);
} // namespace veltrane::updatenotice
