#include "engine/PitchDetector.h"

#include <algorithm>
#include <cstddef>
#include <thread>

namespace veltrane::tuner
{
namespace
{
constexpr int ringMask = PitchDetector::ringCapacity - 1;
static_assert((PitchDetector::ringCapacity & ringMask) == 0, "the ring wraps with a mask");
static_assert(PitchDetector::ringCapacity >= PitchAnalyser::hopSize * PitchAnalyser::maxDecimation,
              "the staging buffer holds one hop of input at any reduction");

// Longest idle wait between looks at the ring; the next hop is about 43 ms away at most rates.
constexpr int pollIntervalMs = 4;

int heldSamples(int read, int write) noexcept
{
    return (write - read) & ringMask;
}
} // namespace

PitchDetector::PitchDetector()
    : juce::Thread("Veltrane tuner"),
      ring(static_cast<std::size_t>(ringCapacity), 0.0f),
      staging(static_cast<std::size_t>(ringCapacity), 0.0f)
{
}

PitchDetector::~PitchDetector()
{
    listening.store(false, std::memory_order_release);
    stopThread(stopTimeoutMs);
}

void PitchDetector::setSampleRate(double newSampleRate) noexcept
{
    sampleRate.store(newSampleRate, std::memory_order_relaxed);
    configGeneration.fetch_add(1, std::memory_order_release);
}

void PitchDetector::push(const float* left, const float* right, int numSamples) noexcept
{
    if (!listening.load(std::memory_order_relaxed) || left == nullptr || numSamples <= 0)
        return;

    const int write = writeIndex.load(std::memory_order_relaxed);
    const int read = readIndex.load(std::memory_order_acquire);
    const int room = ringCapacity - 1 - heldSamples(read, write);
    const int count = std::min(numSamples, room);

    float* const samples = ring.data();
    if (right != nullptr)
        for (int i = 0; i < count; ++i)
            samples[(write + i) & ringMask] = (left[i] + right[i]) * 0.5f;
    else
        for (int i = 0; i < count; ++i)
            samples[(write + i) & ringMask] = left[i];

    writeIndex.store((write + count) & ringMask, std::memory_order_release);
}

void PitchDetector::start()
{
    if (isListening())
        return;

    // The thread is stopped here, so this side may act as the ring's reader.
    discardRing();
    staged = 0;
    seenGeneration = -1;
    publish({});
    listening.store(true, std::memory_order_release);
    // Without a thread nothing would drain the ring; stay stopped so the next opening tries again.
    if (!startThread(juce::Thread::Priority::low))
        listening.store(false, std::memory_order_release);
}

void PitchDetector::stop()
{
    if (!isListening())
        return;

    listening.store(false, std::memory_order_release);
    stopThread(stopTimeoutMs);
    publish({});
}

int PitchDetector::getNumSamplesWaiting() const noexcept
{
    return heldSamples(readIndex.load(std::memory_order_acquire), writeIndex.load(std::memory_order_acquire));
}

PitchDetector::Result PitchDetector::getLatest() const noexcept
{
    Result r;
    for (int attempt = 0;; ++attempt)
    {
        const auto before = publishing.load(std::memory_order_acquire);
        if ((before & 1u) == 0)
        {
            r.sequence = sequence.load(std::memory_order_acquire);
            r.hasPitch = resultHasPitch.load(std::memory_order_acquire);
            r.frequencyHz = resultFrequencyHz.load(std::memory_order_acquire);
            r.confidence = resultConfidence.load(std::memory_order_acquire);
            r.levelDb = resultLevelDb.load(std::memory_order_acquire);
            r.timestampMs = resultTimestampMs.load(std::memory_order_acquire);
            if (publishing.load(std::memory_order_relaxed) == before)
                return r;
        }
        // A publication is a handful of stores; give a preempted writer the processor.
        if (attempt >= 4)
            std::this_thread::yield();
    }
}

void PitchDetector::publish(const PitchAnalyser::Estimate& estimate) noexcept
{
    // One writer at a time: the detector thread, or the message thread while that thread is stopped.
    const auto version = publishing.load(std::memory_order_relaxed);
    publishing.store(version + 1, std::memory_order_relaxed);
    resultHasPitch.store(estimate.hasPitch, std::memory_order_release);
    resultFrequencyHz.store(estimate.hasPitch ? estimate.frequencyHz : 0.0f, std::memory_order_release);
    resultConfidence.store(estimate.confidence, std::memory_order_release);
    resultLevelDb.store(estimate.levelDb, std::memory_order_release);
    resultTimestampMs.store(juce::Time::getMillisecondCounter(), std::memory_order_release);
    sequence.fetch_add(1, std::memory_order_release);
    publishing.store(version + 2, std::memory_order_release);
}

void PitchDetector::discardRing() noexcept
{
    readIndex.store(writeIndex.load(std::memory_order_acquire), std::memory_order_release);
}

int PitchDetector::readFromRing(float* destination, int maxSamples) noexcept
{
    const int read = readIndex.load(std::memory_order_relaxed);
    const int write = writeIndex.load(std::memory_order_acquire);
    const int count = std::min(maxSamples, heldSamples(read, write));

    const float* const samples = ring.data();
    for (int i = 0; i < count; ++i)
        destination[i] = samples[(read + i) & ringMask];

    readIndex.store((read + count) & ringMask, std::memory_order_release);
    return count;
}

void PitchDetector::run()
{
    while (!threadShouldExit())
    {
        const int generation = configGeneration.load(std::memory_order_acquire);
        if (generation != seenGeneration)
        {
            seenGeneration = generation;
            analyser.configure(sampleRate.load(std::memory_order_relaxed));
            staged = 0;
            discardRing();
            publish({});
            continue;
        }

        // A hop is gathered from as many reads as it takes: at the highest reductions it is as large as the ring.
        const int needed = analyser.inputSamplesPerHop();
        staged += readFromRing(staging.data() + staged, needed - staged);
        if (staged < needed)
        {
            wait(pollIntervalMs);
            continue;
        }
        staged = 0;

        PitchAnalyser::Estimate estimate;
        if (analyser.analyseHop(staging.data(), estimate))
            publish(estimate);
    }
}
} // namespace veltrane::tuner
