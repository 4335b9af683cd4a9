#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace veltrane
{
// Plays one audio file into the audio thread, resampled to the device rate, with a gain in dB and an optional start
// delay in samples. A thread of its own reads four seconds ahead, so the audio thread never touches the disk.
//
// The audio thread only calls start, stop and render; it announces each render through `inUse`. Everything that
// replaces or moves the reading chain runs on the message or device thread, clears `activeSource` first and waits
// for the audio thread to leave before touching a source. A chain the audio thread did not leave in time is parked
// until the player is destroyed, never released under it.
class BackingTrackPlayer
{
public:
    static constexpr int idleWaitMs = 500;
    static constexpr int readerStopTimeoutMs = 2000;
    static constexpr float silentGainDb = -60.0f;

    BackingTrackPlayer();
    ~BackingTrackPlayer();

    // Device thread. Rebuilds the chain for the new rate when a file is loaded, so playback restarts at the start.
    void prepare(double sampleRate, int blockSize);

    // Message thread. Stops playback and loads the file; true when it is readable and has samples.
    bool setFile(const juce::String& path);
    // Message or device thread.
    void rebuildChain();
    // Message thread, while stopped: back to the start with the resampler's history cleared.
    bool rewind();
    // Message thread: seeks, pausing and resuming around it; false when the audio thread did not leave in time.
    bool setPosition(double seconds);

    // Audio thread: plays after `delaySeconds` of silence, counted in device samples.
    void start(double delaySeconds) noexcept;
    // Any thread; does not wait.
    void stop() noexcept;
    // Audio thread: replaces the destination's content with the next samples (silence while stopped).
    void render(juce::AudioBuffer<float>& destination) noexcept;

    // True as soon as `counter` reads zero, false once idleWaitMs have passed without that.
    static bool waitUntilIdle(const std::atomic<int>& counter);

    bool isLoaded() const noexcept { return loaded.load(); }
    bool isPlaying() const noexcept { return playing.load(); }
    double getLengthSeconds() const noexcept { return lengthSeconds.load(); }
    double getFileSampleRate() const noexcept { return fileSampleRate.load(); }
    juce::String getFilePath() const;
    // Message thread: the reading chain's next read position in file samples; 0 without a chain.
    std::int64_t getReadPosition() const;
    // Number of chains left alive because the audio thread still held them.
    int getParkedChainCount() const;

    std::atomic<bool> playing { false };
    // Start delay handed to the audio thread in device samples; -1 for none.
    std::atomic<std::int64_t> pendingStartSamples { -1 };
    // Playback gain; at silentGainDb or below the player is silent.
    std::atomic<float> gainDb { 0.0f };

    // Audio thread only; exposed for the counters of the real-time tests.
    std::atomic<int> inUse { 0 };

private:
    struct Chain
    {
        std::unique_ptr<juce::AudioFormatReaderSource> reader;
        std::unique_ptr<juce::BufferingAudioSource> buffering;
        std::unique_ptr<juce::ResamplingAudioSource> resampling;
    };

    void releaseChainLocked();
    bool fileIsUsable(const juce::String& path) const;
    void ensureReaderReady();
    void flushResamplerLocked();
    bool ensureChainLocked();
    static float targetGainFor(float db) noexcept;

    juce::AudioFormatManager formatManager;
    juce::TimeSliceThread readerThread { "Backing reader" }; // Linux keeps thread names of 15 characters at most
    Chain chain;
    std::atomic<juce::ResamplingAudioSource*> activeSource { nullptr };
    std::vector<Chain> parked;

    // Serialises the message and device threads' chain work; the audio thread never takes it.
    juce::CriticalSection chainLock;
    juce::String filePath;
    bool formatsRegistered = false;
    std::atomic<double> fileSampleRate { 0.0 };
    double deviceSampleRate = 0.0;
    int blockSize = 0;
    std::atomic<double> lengthSeconds { 0.0 };
    std::atomic<bool> loaded { false };

    std::atomic<bool> seeking { false };
    std::int64_t startDelaySamples = 0;
    juce::SmoothedValue<float> gain { 1.0f };
    juce::AudioBuffer<float> scratch;

    JUCE_DECLARE_NON_COPYABLE(BackingTrackPlayer)
};
} // namespace veltrane
