#pragma once

#include "recording/StemRole.h"

#include <JuceHeader.h>

#include <optional>

namespace veltrane::recording
{
// The folder holding every take: the user's music folder, then "Veltrane", then "Takes". It is created (with its
// parents) when missing; the path is returned whether or not that worked, so callers test it is a directory.
juce::File takesRoot();

// A title as a file-name stem: only a-z, 0-9 and "-", never empty, at most 60 characters.
juce::String slugify(const juce::String& title);

// prefix + "-" + role + ".wav"
juce::String stemFileName(const juce::String& prefix, const juce::String& role);
juce::String stemFileName(const juce::String& prefix, Stem stem);

// The local date of a take start as it appears in folder names ("2025-03-02").
juce::String takeFolderDate(const juce::Time& localTime);

struct AllocatedTakeFolder
{
    juce::File folder;  // root / date-slug-takeNN, freshly created by this call
    juce::String prefix; // slug-takeNN
    int number = 0;
};

// Claims the next free take folder of this slug and date under root (numbers 01 to 99, never below the highest one
// already there, aborted folders included). Returns nothing when root is not a directory or no number is left.
std::optional<AllocatedTakeFolder> allocateTakeFolder(const juce::File& root, const juce::String& date,
                                                      const juce::String& slug);

// Moves a take folder to the desktop's trash, where it can be restored. True on success or when there is nothing to
// move; false with error set when the folder stays where it was (also for a folder outside the take library).
bool moveTakeToTrash(const juce::File& takeFolder, juce::String& error);

// The process-wide audio format manager with the framework's basic formats.
juce::AudioFormatManager& sharedFormatManager();
} // namespace veltrane::recording
