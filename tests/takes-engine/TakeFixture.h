#pragma once

#include "engine/VeltraneAudioProcessor.h"
#include "recording/TakeLibrary.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane::testing
{
// A prepared, unmuted processor over an empty take library, with helpers to run blocks and read a finished take.
class TakeFixture : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 480;

    void SetUp() override
    {
        recording::takesRoot().deleteRecursively();
        recording::takesRoot();
        p.prepareToPlay(rate, blockSize);
        p.inputMute.muted = false;
        p.onRecStateChanged = [this](recording::RecState state, const juce::String& message) {
            reports.push_back({ state, message });
        };
    }

    void TearDown() override
    {
        if (p.takeRecorder.getState() == recording::RecState::recording)
            p.takeRecorder.stop(false, {});
        waitWhileSaving();
        p.onRecStateChanged = nullptr;
        recording::takesRoot().deleteRecursively();
    }

    // Runs `blocks` blocks; input(sampleIndex) gives both input channels, counted from the first block run here.
    // Returns the output's first channel.
    std::vector<float> run(int blocks, const std::function<float(std::int64_t)>& input = {}, int channels = 2,
                           int block = blockSize)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(channels, block);
        juce::MidiBuffer midi;
        for (int k = 0; k < blocks; ++k)
        {
            for (int i = 0; i < block; ++i)
                for (int ch = 0; ch < channels; ++ch)
                    buffer.setSample(ch, i, input ? input(samplesRun + i) : 0.0f);
            p.processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
            samplesRun += block;
        }
        return out;
    }

    // Lets the recorder's finalise thread and its report on the message thread finish.
    void waitWhileSaving()
    {
        pumpMessagesUntil([this] { return p.takeRecorder.getState() != recording::RecState::saving; });
    }

    void stopAndFinish(bool aborted = false)
    {
        p.takeRecorder.stop(aborted, aborted ? "stopped" : "");
        waitWhileSaving();
    }

    static juce::AudioBuffer<float> readWav(const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> buffer(int(reader->numChannels), int(reader->lengthInSamples));
        reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
        return buffer;
    }

    // The stem of the given role from the recorder's last take folder.
    juce::AudioBuffer<float> stem(const char* role) const
    {
        return readWav(p.takeRecorder.getTakeFolder().getChildFile(
            recording::stemFileName(p.takeRecorder.getTakePrefix(), juce::String(role))));
    }

    static int firstAbove(const juce::AudioBuffer<float>& b, float level, int channel = 0, int from = 0)
    {
        for (int i = from; i < b.getNumSamples(); ++i)
            if (std::abs(b.getSample(channel, i)) > level)
                return i;
        return -1;
    }

    struct Report
    {
        recording::RecState state;
        juce::String message;
    };

    VeltraneAudioProcessor p;
    std::vector<Report> reports;
    std::int64_t samplesRun = 0;
};
} // namespace veltrane::testing
