#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace veltrane::ui
{
// The user's text without control characters, apart from tab and newline, then trimmed: what a typed or pasted
// title or description may send to the service.
juce::String cleanUserText(const juce::String& text);

// The body of the save-tone request: "title", "description" (null when empty), "visibility" and the tone document
// of the current settings as "preset". Title and description come cleaned; the title is never empty.
juce::var buildSaveToneRequest(juce::AudioProcessorValueTreeState& parameters, const juce::String& title,
                               const juce::String& description, bool isPublic, const juce::String& sourcePresetId,
                               juce::int64 nowMs);
} // namespace veltrane::ui
