#pragma once

#include "recording/RecState.h"
#include "recording/TakeRecorder.h"
#include "support/MessagePump.h"

#include <JuceHeader.h>

#include <functional>
#include <vector>

namespace veltrane::testing
{
// A fresh folder under the test's temporary HOME, removed with everything in it afterwards.
class ScratchFolder
{
public:
    explicit ScratchFolder(const juce::String& name = "scratch");
    ~ScratchFolder();
    const juce::File& get() const { return folder; }

private:
    juce::File folder;
};

// Every state report of a recorder, with whether it arrived on the message thread.
struct StateLog
{
    struct Report
    {
        recording::RecState state;
        juce::String message;
        bool onMessageThread;
    };
    std::vector<Report> reports;

    void attach(recording::TakeRecorder& recorder);
    bool has(recording::RecState state) const;
};

// Reads a WAV file back: channels, length and samples; numChannels 0 when it cannot be read.
struct WavContents
{
    int numChannels = 0;
    int bitsPerSample = 0;
    juce::int64 length = 0;
    juce::AudioBuffer<float> samples;
};
WavContents readWav(const juce::File& file);

// A block of a stereo ramp that continues sample by sample from block to block, so gaps and repeats show.
void fillRamp(juce::AudioBuffer<float>& block, juce::int64 firstSample);
float rampValue(juce::int64 sample, int channel);
} // namespace veltrane::testing
