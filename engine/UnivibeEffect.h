#pragma once

#include "effects/FrameworkBiquad.h"
#include "engine/DryMixBuffer.h"
#include "engine/EngineSettings.h"

#include <JuceHeader.h>

#include <array>

namespace veltrane
{
// Four swept all-pass stages blended with the dry signal. The sweep is updated once per block, so the LFO runs
// at the set rate whatever the block size.
class UnivibeEffect
{
public:
    static constexpr int numStages = 4;
    static constexpr std::array<float, numStages> baseFrequenciesHz {250.0f, 500.0f, 1000.0f, 2000.0f};

    UnivibeEffect();

    // Clears the filter state; the coefficients and the LFO phase carry over.
    void prepare(double newSampleRate, int maxBlockSize);

    // Once per block, before process.
    void setSettings(const EffectSettings::Univibe& newSettings) noexcept { settings = newSettings; }

    // Processes both channels in place. While the pedal is off, audio and state stay untouched.
    void process(float* left, float* right, int numSamples) noexcept;

    // LFO phase in cycles, 0 <= phase < 1; the same for both channels.
    float getPhase() const noexcept { return phase; }

private:
    void advancePhase(int numSamples) noexcept;
    void updateStages() noexcept;

    // One set of coefficients per stage, shared by the left and right channel and rewritten once per block.
    std::array<fx::FrameworkBiquadCoefficients, numStages> stageCoefficients;
    std::array<fx::FrameworkBiquadState, numStages> leftStages, rightStages;
    double sampleRate = 44100.0;
    float phase = 0.0f;
    EffectSettings::Univibe settings;
    DryMixBuffer dry;
};
} // namespace veltrane
