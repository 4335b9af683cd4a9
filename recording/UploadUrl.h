#pragma once

#include <JuceHeader.h>

namespace veltrane::recording
{
// Empty when the file may be sent to this upload address from a reply: https, or plain http to this computer.
// Otherwise why not, without the address's query (which may carry a signature).
juce::String uploadUrlRefusal(const juce::String& uploadUrl);

// text with every spelling of uploadUrl replaced by the address without its query and fragment.
juce::String withoutUploadQuery(const juce::String& text, const juce::String& uploadUrl);

// A take id as one percent-encoded path segment.
juce::String takeIdSegment(const juce::String& takeId);
} // namespace veltrane::recording
