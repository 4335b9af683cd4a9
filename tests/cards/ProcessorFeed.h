#pragma once

#include "engine/VeltraneAudioProcessor.h"

#include <functional>

namespace veltrane::testing
{
// Plays a test signal through a live (unmuted) processor in 10 ms blocks and calls `tick` after every 100 ms of
// audio, as the editor's timer would see the meters.
class ProcessorFeed
{
public:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 480;
    static constexpr int blocksPerTick = 10;

    explicit ProcessorFeed(VeltraneAudioProcessor& processor);

    // Puts one of the example models in place of the built-in model the processor loads for `ampModel`, so the
    // signal runs through a real amp model; call before the processor's first block.
    static void installExampleModel(int ampModel, const char* exampleModel = "wavenet.nam");

    // A sine on both inputs at `levelDb` dBFS peak, or silence when `levelDb` is below -200.
    void play(float levelDb, double hz, int ticks, const std::function<void()>& tick);
    void silence(int ticks, const std::function<void()>& tick) { play(-1000.0f, 0.0, ticks, tick); }

private:
    VeltraneAudioProcessor& processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    double phase = 0.0;
};
} // namespace veltrane::testing
