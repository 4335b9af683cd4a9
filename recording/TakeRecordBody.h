#pragma once

#include "recording/TakeManifest.h"

#include <JuceHeader.h>

namespace veltrane::recording
{
// The cut of the staged copies, in seconds of the take; applied only when the copies were cut.
struct StagedTrim
{
    bool applied = false;
    double startSeconds = 0.0;
    double endSeconds = 0.0;
};

// The take record sent to create a take on the service, for the roles the job is going to send.
juce::var takeRecordBody(const TakeManifest& manifest, const juce::StringArray& roles, const StagedTrim& staged);

// The content type a role's file is sent with.
juce::String uploadContentType(const juce::String& role);
} // namespace veltrane::recording
