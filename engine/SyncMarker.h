#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace veltrane
{
struct SyncMarkerTone
{
    double startSeconds;
    double durationSeconds;
    double frequencyHz;
    float gain;
};

// Two short beeps and a long one: a separately filmed video is lined up with the take by them.
inline constexpr std::array<SyncMarkerTone, 3> syncMarkerTones { {
    { 0.0, 0.15, 880.0, 0.22f },
    { 0.6, 0.15, 880.0, 0.22f },
    { 1.2, 0.5, 1000.0, 0.30f },
} };

// The pattern's whole length, which is also the take's pre-roll before the count-in.
inline constexpr double syncMarkerSeconds = 1.7;

// The sync beeps, synthesised on the audio thread into the backing signal.
class SyncMarker
{
public:
    static constexpr double edgeSeconds = 0.01;

    // Device thread.
    void prepare(double rate) noexcept;
    // Audio thread (the take hand-off): the pattern starts at the next rendered block's first sample.
    void restart() noexcept;
    // Audio thread: adds this block's tones to every channel of the buffer.
    void render(juce::AudioBuffer<float>& buffer) noexcept;

    bool isActive() const noexcept { return active; }
    std::int64_t getLength() const noexcept { return length; }

private:
    static double fadeFor(double n, double duration, double edge) noexcept;

    double sampleRate = 48000.0;
    std::int64_t length = std::int64_t(syncMarkerSeconds * 48000.0);
    std::int64_t position = length;
    std::atomic<bool> restartRequested { false };
    bool active = false;
};
} // namespace veltrane
