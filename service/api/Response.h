#pragma once

#include <juce_core/juce_core.h>

namespace veltrane::api
{
// The result of every web request. status is 0 when no HTTP reply was obtained, and then error is never empty; a
// status from 200 to 299 never carries an error.
struct Response
{
    int status = 0;
    juce::var json;
    juce::String body;
    juce::String error;

    bool succeeded() const { return status >= 200 && status <= 299 && error.isEmpty(); }
};
} // namespace veltrane::api
