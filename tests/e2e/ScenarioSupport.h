#pragma once

// What the end-to-end scenario needs besides the product: WAV bytes to serve and to read back, a look into the
// keyring through `secret-tool`, and a gate that holds a fake reply back.

#include <JuceHeader.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>

namespace veltrane::testing
{
// A generous ceiling for every wait on a condition; no step relies on it being reached.
inline constexpr int ceilingMs = 30000;

// Seconds of a stereo sine at a quarter of full scale, as 24-bit WAV bytes at 48 kHz.
std::string wavBytes(double seconds, double frequency);
std::string fileBytes(const juce::File& file);
std::unique_ptr<juce::AudioFormatReader> wavReader(const std::string& bytes);
// `count` samples from `start` of WAV bytes (all from `start` when count is negative); empty when no WAV.
juce::AudioBuffer<float> readSamples(const std::string& bytes, juce::int64 start = 0, juce::int64 count = -1);
// The first channel's RMS between two times, at 48 kHz.
float rmsBetween(const juce::AudioBuffer<float>& buffer, double fromSeconds, double toSeconds);

// What `secret-tool` finds in the keyring under one of the account's credential keys.
juce::String keyringLookup(const char* key);

// Holds back whoever waits on it until it is opened, once.
class Gate
{
public:
    void open()
    {
        std::call_once(opened, [this] { promise.set_value(); });
    }
    void wait() const { future.wait(); }

private:
    std::promise<void> promise;
    std::shared_future<void> future = promise.get_future().share();
    std::once_flag opened;
};
} // namespace veltrane::testing
