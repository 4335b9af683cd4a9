/*
 * Synthesizes WAV data in memory, reads samples back from such bytes, measures their level and
 * queries the keyring through an external command. Audio travels as plain byte strings, so what
 * one function writes another can decode without a file. Generation and level measurement share
 * one fixed sample rate; reading takes its channel count and length from the WAV itself.
 */
#include "ScenarioSupport.h"

#include "service/auth/CredentialStore.h"

#include <algorithm>
#include <cmath>

namespace veltrane::testing
{
namespace
{
constexpr double rate = 48000.0;
} // namespace

std::string wavBytes(double seconds, double frequency)
{
    // The inner scope matters: destroying the writer completes the WAV header and releases the
    // stream it owns, which trims the block to its final size. Copying the bytes earlier could
    // give an incomplete file.
    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::MemoryOutputStream(bytes, false), rate, 2, 24, {}, 0));
        juce::AudioBuffer<float> buffer(2, static_cast<int>(rate * seconds));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample(ch, i, 0.25f * static_cast<float>(std::sin(
                                                    juce::MathConstants<double>::twoPi * frequency * i / rate)));
        writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
    }
    return { static_cast<const char*>(bytes.getData()), bytes.getSize() };
}

std::string fileBytes(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return { static_cast<const char*>(block.getData()), block.getSize() };
}

std::unique_ptr<juce::AudioFormatReader> wavReader(const std::string& bytes)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader>(
        wav.createReaderFor(new juce::MemoryInputStream(bytes.data(), bytes.size(), true), true));
}

juce::AudioBuffer<float> readSamples(const std::string& bytes, juce::int64 start, juce::int64 count)
{
    auto reader = wavReader(bytes);
    if (reader == nullptr)
        return {};
    // With 48000 samples and a start of 12000, a negative count becomes 36000.
    if (count < 0)
        count = reader->lengthInSamples - start;
    juce::AudioBuffer<float> buffer(static_cast<int>(reader->numChannels), static_cast<int>(count));
    reader->read(&buffer, 0, static_cast<int>(count), start, true, true);
    return buffer;
}

float rmsBetween(const juce::AudioBuffer<float>& buffer, double fromSeconds, double toSeconds)
{
    const auto from = static_cast<int>(fromSeconds * rate);
    // The end is clamped to the buffer; an empty or reversed range yields 0.
    const auto to = std::min(buffer.getNumSamples(), static_cast<int>(toSeconds * rate));
    return to > from ? buffer.getRMSLevel(0, from, to - from) : 0.0f;
}

juce::String keyringLookup(const char* key)
{
    juce::ChildProcess lookup;
    if (! lookup.start(juce::StringArray { "secret-tool", "lookup", "target", auth::credentialTarget(key) }))
        return "<secret-tool did not start>";
    // Draining the output before waiting keeps the child from blocking on a full pipe.
    auto output = lookup.readAllProcessOutput();
    lookup.waitForProcessToFinish(ceilingMs);
    return output.trim();
}
} // namespace veltrane::testing
