#pragma once

#include "engine/DryMixBuffer.h"
#include "engine/EngineSettings.h"

#include <array>
#include <vector>

namespace veltrane
{
// A spring-tank reverb: four damped feedback combs per channel, summed and diffused by two all-passes in series.
// Dwell sets how long the tail rings, tension how dark it gets.
class SpringReverbEffect
{
public:
    static constexpr int numCombs = 8;     // 0..3 left, 4..7 right
    static constexpr int numAllPasses = 4; // 0, 1 left in series; 2, 3 right in series

    SpringReverbEffect();

    // Sizes the buffers for the rate (samples already there stay) and restarts positions and comb memories.
    void prepare(double sampleRate, int maxBlockSize);

    // Once per block, before process.
    void setSettings(const EffectSettings::SpringReverb& newSettings) noexcept;

    // Processes both channels in place. While the pedal is off, audio and state stay untouched.
    void process(float* left, float* right, int numSamples) noexcept;

    int getCombLength(int comb) const noexcept;
    int getAllPassLength(int allPass) const noexcept;
    float getCombFeedback() const noexcept { return combs[0].feedback; }
    float getCombDamping() const noexcept { return combs[0].damping; }

    // The delay times behind the buffer lengths, in seconds.
    static const std::array<double, numCombs> combSeconds;
    static const std::array<double, numAllPasses> allPassSeconds;

private:
    struct Comb
    {
        std::vector<float> buffer;
        int length = 0; // the buffer's size, kept as an int for the wrap test
        int position = 0;
        float feedback = 0.0f;
        float damping = 0.0f;
        float undamped = 1.0f; // 1 - damping
        float memory = 0.0f;

        float step(float input) noexcept;
    };

    struct AllPass
    {
        std::vector<float> buffer;
        int length = 0;
        int position = 0;
        float feedback = 0.5f;

        float step(float input) noexcept;
    };

    std::array<Comb, numCombs> combs;
    std::array<AllPass, numAllPasses> allPasses;
    EffectSettings::SpringReverb settings;
    DryMixBuffer dry;
};
} // namespace veltrane
