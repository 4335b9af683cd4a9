#pragma once

#include <juce_core/juce_core.h>

namespace veltrane
{
// The editor's texts are UTF-8 literals (the design's ● — × …); juce::String's char constructor would read them as
// 8-bit characters.
inline juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }
} // namespace veltrane
