#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace veltrane
{
// The running program's version ("1.5.3"): the release check's query and comparisons use it.
juce::String runningVersion();

// Fills numbers with the dot-separated parts of text (trimmed) and returns whether it is a version: at least one
// part, every part digits only. A part too large for a 64-bit integer makes it no version.
bool parseVersion(const juce::String& text, std::vector<juce::int64>& numbers);

// -1, 0 or 1 as a is older than, the same as or newer than b; missing parts count as 0. A text that is no version
// compares equal to anything, so it never counts as newer.
int compareVersions(const juce::String& a, const juce::String& b);
} // namespace veltrane
