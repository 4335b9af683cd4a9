/*
 * Maps an unsuccessful reply to a message and an outcome, and supplies the wait before a retry. It
 * keeps no state, so counting retries and token renewals is up to the caller.
 */
#include "recording/UploadFailures.h"

namespace veltrane::recording
{
namespace
{
juce::String errorCode(const juce::var& json)
{
    if (auto* object = json.getDynamicObject())
    {
        // A missing or non-text "error" property counts as no code, just like a body that is not a
        // JSON object.
        const auto& code = object->getProperty("error");
        if (code.isString())
            return code.toString();
    }
    return {};
}
} // namespace

int uploadRetryDelayMs(int retriesSoFar)
{
    static constexpr int delays[] = { 2000, 8000, 30000 };
    return delays[juce::jlimit(0, 2, retriesSoFar)];
}

UploadFailure classifyUploadFailure(const api::Response& response)
{
    const auto code = errorCode(response.json);
    switch (response.status)
    {
        case 401:
            return { juce::String::fromUTF8("Session expired \xe2\x80\x94 re-link the plugin in Settings."),
                     UploadFailureOutcome::refreshOnce };
        case 403:
        case 400:
        case 413:
        case 415:
            return { response.error, UploadFailureOutcome::giveUp };
        case 404:
            // Without an error code the 404 is read as the service lacking this route, which would
            // stop other takes too; with a code, only this take's job ends.
            if (code.isEmpty())
                return { "This Veltrane server doesn't accept take uploads yet.", UploadFailureOutcome::blocked };
            return { response.error, UploadFailureOutcome::giveUp };
        case 503:
            return { juce::String::fromUTF8("Content storage is unavailable \xe2\x80\x94 will retry."),
                     UploadFailureOutcome::retry };
        // Statuses not listed above are retried, with a fallback text when the reply has none.
        default:
            return { response.error.isNotEmpty() ? response.error : juce::String("upload failed"),
                     UploadFailureOutcome::retry };
    }
}
} // namespace veltrane::recording
