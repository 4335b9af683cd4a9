#pragma once

#include "engine/SeqLockedValue.h"
#include "recording/GridSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace veltrane
{
// Count-in and metronome clicks, synthesised once per preparation and played on the audio thread. The grid comes
// from the message thread through a sequence lock, so a tempo change never arrives half written; it reaches the
// clicks at the next bar line.
class Metronome
{
public:
    enum class State
    {
        idle = 0,
        countingIn = 1,
        finishing = 2,
        clicking = 3
    };

    using Grid = SeqLockedValue<recording::GridSettings>;

    static constexpr double clickSeconds = 0.045;
    static constexpr double accentHz = 2000.0;
    static constexpr double normalHz = 1400.0;
    static constexpr float normalClickScale = 0.55f;
    static constexpr float silentLevelDb = -40.0f;

    explicit Metronome(const Grid& gridSettings) noexcept : grid(gridSettings) {}

    // Device thread: resets to idle and synthesises both click sounds for the rate.
    void prepare(double rate);

    // Audio thread (the take hand-off): the first click comes `firstClickOffsetSamples` after the next block starts,
    // after the grid's count-in.
    void start(std::int64_t firstClickOffsetSamples) noexcept;
    // Any thread (the record dialog's tempo preview while no take runs): clicks from the next block on, every beat
    // with no count-in, until a stop.
    void startPreview() noexcept;
    // Any thread: returns to idle at the next block; a click already sounding plays to its end.
    void requestStop() noexcept;
    // Audio thread, while active: adds this block's clicks to every channel of the buffer.
    void render(juce::AudioBuffer<float>& buffer) noexcept;

    bool isActive() const noexcept { return active.load(); }
    // A stop asked for that the audio thread has not taken over yet.
    bool isStopRequested() const noexcept { return stopRequested.load(); }
    State getState() const noexcept { return state; }
    int getClickLength() const noexcept { return clickLength; }
    const juce::AudioBuffer<float>& getClickSounds() const noexcept { return clickSounds; }

    // Published for the record dialog's count-in display.
    std::atomic<bool> countInActive { false };
    std::atomic<int> countInClicksRemaining { 0 };

private:
    void refreshGrid() noexcept;
    void takeBarSettings() noexcept;
    void request(std::int64_t firstClickOffsetSamples, bool preview) noexcept;
    void beginFromStartRequest() noexcept;
    void playBeat() noexcept;
    void goInactive() noexcept;

    const Grid& grid;
    recording::GridSettings current {};

    double sampleRate = 48000.0;
    juce::AudioBuffer<float> clickSounds;
    int clickLength = 1;
    State state = State::idle;
    std::int64_t samplesElapsed = 0;
    double nextClickAt = 0.0;
    double interval = 0.0;
    int beatIndex = 0;
    int beatsPerBar = 4;
    int countInClicksLeft = 0;
    bool keepClicking = false;
    int clickPosition = 1;
    int clickSound = 0;
    float clickGain = 0.0f;
    // The start settings are written before the request and read once it was seen.
    std::atomic<bool> startRequested { false };
    std::atomic<bool> stopRequested { false };
    std::atomic<std::int64_t> firstClickOffset { 0 };
    std::atomic<bool> previewRequested { false };
    std::atomic<bool> active { false };
    bool countingIn = false;
};
} // namespace veltrane
