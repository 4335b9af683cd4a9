/*
 * Gives the recording tests a throwaway folder, a log of recorder states and a known signal to
 * check audio files against. A test feeds blocks from fillRamp to the code it exercises, reads the
 * file back with readWav and compares it with rampValue at the same sample index.
 */
#include "RecordingTestSupport.h"

#include "support/TempHome.h"

namespace veltrane::testing
{
// A free name is picked, so two folders asked for under one name can exist side by side.
ScratchFolder::ScratchFolder(const juce::String& name)
    : folder(juce::File(juce::String(temporaryHome())).getNonexistentChildFile(name, {}, false))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

void StateLog::attach(recording::TakeRecorder& recorder)
{
    // The callback keeps a pointer to this log, so the log must stay in place for as long as the
    // recorder can report. It also replaces any handler set before.
    recorder.onStateChanged = [this](recording::RecState state, juce::String message) {
        reports.push_back({state, message, juce::MessageManager::getInstance()->isThisTheMessageThread()});
    };
}

bool StateLog::has(recording::RecState state) const
{
    for (const auto& r : reports)
        if (r.state == state)
            return true;
    return false;
}

WavContents readWav(const juce::File& file)
{
    WavContents contents;
    juce::WavAudioFormat wav;
    // The reader owns the stream, and passing true has the stream deleted when no reader can be
    // made.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(new juce::FileInputStream(file), true));
    if (reader == nullptr)
        return contents;
    contents.numChannels = int(reader->numChannels);
    contents.bitsPerSample = int(reader->bitsPerSample);
    contents.length = reader->lengthInSamples;
    contents.samples.setSize(contents.numChannels, int(contents.length));
    reader->read(&contents.samples, 0, int(contents.length), 0, true, true);
    return contents;
}

float rampValue(juce::int64 sample, int channel)
{
    // Distinct per sample at 24 bits over a few seconds, and different per channel.
    const auto step = float(sample % 100000) / 100000.0f;
    // The channels mirror each other, so swapped channels show: sample 25000 is -0.25 on the left
    // and 0.25 on the right.
    return channel == 0 ? step - 0.5f : 0.5f - step;
}

void fillRamp(juce::AudioBuffer<float>& block, juce::int64 firstSample)
{
    for (int ch = 0; ch < block.getNumChannels(); ++ch)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample(ch, i, rampValue(firstSample + i, ch));
}
} // namespace veltrane::testing
