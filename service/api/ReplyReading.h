#pragma once

#include "service/api/Response.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace veltrane::api
{
// Connects the stream and takes the reply's status. False when no HTTP reply came: the response then has status 0
// and the connection failure text (JUCE's curl back end reports a refused connection as status 0, not as a failed
// connect).
bool connectForStatus(juce::WebInputStream& stream, const juce::URL& url, Response& response);

// Reads the whole reply body as text, then its JSON and error text. A transfer that broke off before the body was
// complete is a failure with status 0, whatever the status line said.
void readReplyBody(juce::WebInputStream& stream, const juce::URL& url, Response& response);

// The JSON (object or array only) of response.body and, outside 200 to 299, the error text: the reply's non-empty
// "error" text when it has one, else "HTTP " + status.
void interpretReply(Response& response);

enum class PartFileResult
{
    written,   // the whole body is in the part file
    notOpened, // the part file could not be opened; response.error says so
    failed,    // response.error says why; the part file is gone
    cancelled, // the part file is gone; nothing is to be delivered
};

// Streams the body into the part file in chunks, checking the cancel flag before each one.
PartFileResult writePartFile(juce::WebInputStream& stream, const juce::File& part, const juce::URL& url,
                             Response& response, const std::atomic<bool>& cancelled);

// Moves the part file onto the target in one step (a rename), so a failure leaves the old target as it was.
bool movePartFileOnto(const juce::File& part, const juce::File& target);

juce::String connectionFailureText(const juce::URL& url);
} // namespace veltrane::api
