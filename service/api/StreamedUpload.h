#pragma once

#include "service/api/Response.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace veltrane::api
{
// Sends a file as the whole body of a request, read from disk in small pieces while it goes out, so a file of any
// size never sits in memory. headers are whole lines without line ends. Fills response as every request does
// (status, body, JSON, error text); false when the cancel flag stopped it, and then nothing is to be delivered.
bool streamFileUpload(const juce::URL& url, const juce::String& verb, const juce::File& file,
                      const juce::StringArray& headers, int timeoutMs, const std::atomic<bool>& cancelled,
                      Response& response);
} // namespace veltrane::api
