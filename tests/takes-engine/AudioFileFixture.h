#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace veltrane::testing
{
// Writes `frames` frames of (left, right) = sample(frame) into a 24-bit (or, for Ogg Vorbis, the best quality)
// file of the given format; true when the file was written.
inline bool writeAudioFile(const juce::File& file, juce::AudioFormat& format, double rate, int frames,
                           const std::function<std::pair<float, float>(int)>& sample)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    const int bits = format.getPossibleBitDepths().contains(24) ? 24 : 16;
    const int quality = format.getQualityOptions().size() > 0 ? format.getQualityOptions().size() - 1 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), rate, 2, bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    juce::AudioBuffer<float> buffer(2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const auto [l, r] = sample(i);
        buffer.setSample(0, i, l);
        buffer.setSample(1, i, r);
    }
    return writer->writeFromAudioSampleBuffer(buffer, 0, frames);
}

inline bool writeConstantWav(const juce::File& file, double rate, int frames, float left, float right)
{
    juce::WavAudioFormat wav;
    return writeAudioFile(file, wav, rate, frames, [=](int) { return std::pair { left, right }; });
}
} // namespace veltrane::testing
