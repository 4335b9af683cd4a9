/*
 * Works out a WAV file's playing time from its sample count and rate, without decoding the audio.
 */
#include "recording/WavDuration.h"

namespace veltrane::recording
{
std::optional<double> probeWavDuration(const juce::File& file)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return std::nullopt;
    juce::WavAudioFormat wav;
    // Passing true makes JUCE delete the released stream even when no reader can be created.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(stream.release(), true));
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples < 1)
        return std::nullopt;
    return static_cast<double>(reader->lengthInSamples) / reader->sampleRate;
}
} // namespace veltrane::recording
