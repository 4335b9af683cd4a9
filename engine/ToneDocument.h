#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The tone document: one complete tone (amplifier model, six amplifier controls, the fifteen pedals and a
// metadata block) as a JSON object, keyed through the tables in engine/ToneKeyTables.h.
namespace veltrane
{
inline constexpr int toneDocumentSchemaVersion = 1;

// Builds a document from the current parameter values; `title` and `description` come trimmed, an empty
// `sourcePresetId` leaves its member out, and `nowMs` (epoch milliseconds) is written as local time. Reads each
// parameter once and changes nothing. Message thread.
juce::var buildPresetDocument(juce::AudioProcessorValueTreeState& parameters, const juce::String& title,
                              const juce::String& description, const juce::String& sourcePresetId, juce::int64 nowMs);

// Applies a document to the parameters through the host-notifying path. Returns false, changing nothing, unless it
// is an object whose "schema_version" is 1. A member of the wrong type leaves its parameter as it was.
bool applyPresetDocument(juce::AudioProcessorValueTreeState& parameters, const juce::var& document);
} // namespace veltrane
