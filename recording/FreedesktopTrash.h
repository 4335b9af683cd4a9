#pragma once

#include <JuceHeader.h>

namespace veltrane::recording
{
// Moves a file or folder into the freedesktop trash with its .trashinfo, so the desktop's trash can restore it:
// the home trash ($XDG_DATA_HOME/Trash) on the home's file system, else the top-level $topdir/.Trash-$uid of the
// item's own file system. Creates the trash folders when they are missing. False with error set when the item stays.
bool moveToFreedesktopTrash(const juce::File& item, juce::String& error);

// The Path= value of a .trashinfo: each byte outside the unreserved URI characters and "/" as %XX.
juce::String trashInfoPathValue(const juce::String& path);
} // namespace veltrane::recording
