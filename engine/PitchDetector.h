#pragma once

#include "engine/PitchAnalyser.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace veltrane::tuner
{
// Finds the pitch of the guitar for the tuner. The audio thread pushes the selected input into a lock-free ring; a
// low-priority thread, running only while the tuner is open, analyses it and publishes a small result that the
// tuner dialog polls.
class PitchDetector : public juce::Thread
{
public:
    static constexpr int ringCapacity = 16384; // holds at most ringCapacity - 1 samples
    static constexpr int stopTimeoutMs = 1000;

    struct Result
    {
        bool hasPitch = false;
        float frequencyHz = 0.0f;
        float confidence = 0.0f;
        float levelDb = -120.0f;
        std::uint32_t timestampMs = 0; // juce::Time::getMillisecondCounter() at publication
        int sequence = 0;              // advances by one with every publication
    };

    PitchDetector();
    ~PitchDetector() override;

    // Device thread (prepareToPlay). The analysis restarts for the new rate.
    void setSampleRate(double newSampleRate) noexcept;

    // Audio thread. Stores (left + right) / 2, or left alone when right is null, as far as the ring has room; the
    // rest is dropped. Does nothing unless listening. Never blocks or allocates.
    void push(const float* left, const float* right, int numSamples) noexcept;

    // Message thread: start listening from an empty ring and an idle result. Does nothing while listening.
    void start();
    // Message thread: stop the thread (waiting at most stopTimeoutMs) and publish the idle result. Does nothing
    // unless listening.
    void stop();

    // Any thread: the last published result, all fields from the same publication.
    Result getLatest() const noexcept;

    bool isListening() const noexcept { return listening.load(std::memory_order_acquire); }
    int getNumSamplesWaiting() const noexcept;

private:
    void run() override;

    int readFromRing(float* destination, int maxSamples) noexcept;
    void discardRing() noexcept;
    void publish(const PitchAnalyser::Estimate& estimate) noexcept;

    // Shared with the audio thread.
    std::vector<float> ring;
    std::atomic<int> readIndex { 0 };
    std::atomic<int> writeIndex { 0 };
    std::atomic<bool> listening { false };
    std::atomic<double> sampleRate { 48000.0 };
    std::atomic<int> configGeneration { 0 };

    // The published result, behind a sequence lock: `publishing` is odd while a publication is being written.
    std::atomic<std::uint32_t> publishing { 0 };
    std::atomic<bool> resultHasPitch { false };
    std::atomic<float> resultFrequencyHz { 0.0f };
    std::atomic<float> resultConfidence { 0.0f };
    std::atomic<float> resultLevelDb { -120.0f };
    std::atomic<std::uint32_t> resultTimestampMs { 0 };
    std::atomic<int> sequence { 0 };

    // Detector thread only (and start() while the thread is stopped).
    int seenGeneration = -1;
    int staged = 0;
    std::vector<float> staging;
    PitchAnalyser analyser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PitchDetector)
};
} // namespace veltrane::tuner
