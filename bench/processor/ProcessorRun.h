#pragma once

#include "BlockTimer.h"
#include "GuitarSignal.h"
#include "PedalBoard.h"

#include "engine/VeltraneAudioProcessor.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace veltrane::bench
{
// The amp model measured (the default choice) and the one the switch measurement alternates with. Both carry the
// same capture, so a switch costs what any switch between two such models costs.
inline constexpr int measuredAmpModel = 0;
inline constexpr int otherAmpModel = 1;
inline constexpr double warmUpSeconds = 1.0;

// A processor as a host starts it: the configuration's switches on, prepared, the input live.
std::unique_ptr<VeltraneAudioProcessor> startProcessor(const Configuration& configuration, double rate, int block);

// Feeds a processor block after block of the guitar phrase, as a host's audio callback does.
struct Player
{
    Player(VeltraneAudioProcessor& processor, double rate, int block)
        : p(processor), signal(rate), buffer(2, block), blockSize(block)
    {
    }

    void nextInput() noexcept { signal.fill(buffer.getWritePointer(0), buffer.getWritePointer(1), blockSize); }
    void process() { p.processBlock(buffer, midi); }
    void play(double seconds, double rate)
    {
        const int count = static_cast<int>(seconds * rate / blockSize);
        for (int k = 0; k < count; ++k)
        {
            nextInput();
            process();
        }
    }

    VeltraneAudioProcessor& p;
    GuitarSignal signal;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int blockSize;
};

// How many whole blocks make up the given audio, at least one.
int blockCount(double seconds, double rate, int block);

struct Case
{
    Configuration configuration;
    double rate;
    int block;
};

struct SteadyResult
{
    BlockStats stats;
    float outputPeakDb = 0.0f;
    float outputLufs = 0.0f;
    std::uint64_t outputHash = 0; // of the first round's measured output: a faster build must play the same bits
};

// Measures every case for `seconds` of audio in all, split into rounds that take the cases in turn, so a burst of
// other work on the machine spreads over all cases instead of spoiling one. Each round starts a fresh processor.
std::vector<SteadyResult> measure(const std::vector<Case>& cases, double seconds, int rounds);
} // namespace veltrane::bench
