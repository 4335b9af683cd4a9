#pragma once

#include <atomic>

namespace veltrane
{
// What the audio thread publishes about the processed output. Each value is stored whole and read one at a time, so
// a reader may see values of two consecutive blocks side by side; the meters tolerate that.
struct MeterValues
{
    std::atomic<float> peakLeftDb { -120.0f };       // dBFS, smoothed
    std::atomic<float> rmsLeftDb { -120.0f };        // dBFS, smoothed
    std::atomic<float> crestDb { 0.0f };             // dB, last block, unsmoothed
    std::atomic<float> loudnessLufs { -120.0f };     // momentary loudness over 400 ms, smoothed
    std::atomic<float> spectralCentroidHz { 0.0f };  // smoothed
    std::atomic<float> secondHarmonicDb { -120.0f }; // relative to the fundamental, smoothed

    // A plain copy for the user interface.
    struct Snapshot
    {
        float peakLeftDb = -120.0f;
        float rmsLeftDb = -120.0f;
        float crestDb = 0.0f;
        float loudnessLufs = -120.0f;
        float spectralCentroidHz = 0.0f;
        float secondHarmonicDb = -120.0f;
    };

    Snapshot snapshot() const noexcept
    {
        Snapshot s;
        s.peakLeftDb = peakLeftDb.load(std::memory_order_relaxed);
        s.rmsLeftDb = rmsLeftDb.load(std::memory_order_relaxed);
        s.crestDb = crestDb.load(std::memory_order_relaxed);
        s.loudnessLufs = loudnessLufs.load(std::memory_order_relaxed);
        s.spectralCentroidHz = spectralCentroidHz.load(std::memory_order_relaxed);
        s.secondHarmonicDb = secondHarmonicDb.load(std::memory_order_relaxed);
        return s;
    }
};

static_assert(std::atomic<float>::is_always_lock_free, "meter values must be lock-free on the audio thread");
} // namespace veltrane
