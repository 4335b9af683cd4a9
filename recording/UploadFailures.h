#pragma once

#include "service/api/Response.h"

#include <JuceHeader.h>

namespace veltrane::recording
{
// What the uploader does with a step's reply that did not succeed.
enum class UploadFailureOutcome
{
    retry,       // send the same step again after the next delay, while retries are left
    giveUp,      // fail the file and end the take's job
    blocked,     // stop uploading until the user acts
    refreshOnce, // renew the token once per job, then send again; a second time is blocked
};

struct UploadFailure
{
    juce::String text;
    UploadFailureOutcome outcome = UploadFailureOutcome::retry;
};

// How many times a failed step is sent again.
inline constexpr int maxUploadRetries = 3;

// The wait before the next try, by how many retries came before it (clamped to the table): 2 s, 8 s, then 30 s.
int uploadRetryDelayMs(int retriesSoFar);

// The reply's text and outcome, by its status and the service's error code.
UploadFailure classifyUploadFailure(const api::Response& response);
} // namespace veltrane::recording
