#pragma once

#include "recording/TakeManifest.h"

#include <JuceHeader.h>

#include <vector>

namespace veltrane::recording
{
// The file an entry names in its take folder, when that is an existing file (not a directory).
bool takeFileExists(const TakeManifest& manifest, const TakeManifest::FileEntry& entry);

// The takes under root that wait for upload: complete, approved, and with at least one file not yet uploaded that
// exists in the take folder. Sorted by their creation stamps compared as text, earliest first.
std::vector<TakeManifest> listApprovedTakes(const juce::File& root);

// Marks the first file entry of this role uploaded in the take.json of the take with this id under root. False when
// no take folder has that id, no entry has that role, or the write failed.
bool markFileUploaded(const juce::File& root, const juce::String& takeId, const juce::String& role);
} // namespace veltrane::recording
