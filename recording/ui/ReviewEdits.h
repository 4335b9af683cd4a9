#pragma once

#include "recording/TakeManifest.h"

#include <JuceHeader.h>

#include <functional>
#include <optional>

namespace veltrane::recording::ui
{
// Reads take.json fresh, lets `change` edit it and writes the whole file back; false when the read or the write
// failed, which leaves the file as it was.
bool editTakeManifest(const juce::File& folder, const std::function<void(TakeManifest&)>& change);

bool saveTakeTitleAndNotes(const juce::File& folder, const juce::String& title, const juce::String& notes);
// Nothing removes the mix block.
bool saveTakeMix(const juce::File& folder, std::optional<TakeManifest::Mix> mix);
bool markTakeApproved(const juce::File& folder);
} // namespace veltrane::recording::ui
