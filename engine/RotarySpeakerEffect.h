#pragma once

#include "effects/FrameworkBiquad.h"
#include "engine/DryMixBuffer.h"
#include "engine/EngineSettings.h"

#include <JuceHeader.h>

#include <array>
#include <vector>

namespace veltrane
{
// A two-band rotating speaker: the horn (above 800 Hz) and the drum (below) each pass a delay line swept by its own
// LFO with a matching level swing; the right channel moves in opposite phase to the left.
class RotarySpeakerEffect
{
public:
    static constexpr float crossoverHz = 800.0f;
    static constexpr float slowHornHz = 0.7f, slowDrumHz = 0.5f;
    static constexpr float fastHornHz = 6.5f, fastDrumHz = 5.5f;

    RotarySpeakerEffect();

    // Clears the filters and delay lines; the LFO phases carry over.
    void prepare(double newSampleRate, int maxBlockSize);

    // Once per block, before process. The speed switches between slow and fast at once.
    void setSettings(const EffectSettings::Rotary& newSettings) noexcept;

    // Processes both channels in place. While the pedal is off, audio and state stay untouched.
    void process(float* left, float* right, int numSamples) noexcept;

    float getHornRateHz() const noexcept { return hornRateHz; }
    float getDrumRateHz() const noexcept { return drumRateHz; }
    float getHornPhase() const noexcept { return hornPhase; }
    float getDrumPhase() const noexcept { return drumPhase; }
    int getMaximumDelayInSamples() const noexcept { return hornDelay.size - 1; }

private:
    // A stereo delay line read with linear interpolation, the framework's modulated delay line as this effect uses
    // it: each sample is written at the current position, the read is that many samples older, and the position
    // then steps back by one. Its length is the longest delay plus one, at least 4.
    struct SweptDelay
    {
        std::array<std::vector<float>, 2> channels;
        int size = 4;
        int position = 0;

        void prepare(int maximumDelay);
        void write(int channel, float sample) noexcept
        {
            channels[static_cast<std::size_t>(channel)][static_cast<std::size_t>(position)] = sample;
        }
        float read(int channel, float delay) const noexcept;
        void step() noexcept { position = position == 0 ? size - 1 : position - 1; }
    };

    fx::FrameworkBiquadCoefficients hornCoefficients, drumCoefficients;
    fx::FrameworkBiquadState hornHighPassLeft, hornHighPassRight;
    fx::FrameworkBiquadState drumLowPassLeft, drumLowPassRight;
    SweptDelay hornDelay, drumDelay;
    double sampleRate = 44100.0;
    float hornPhase = 0.0f, drumPhase = 0.0f;
    float hornRateHz = slowHornHz, drumRateHz = slowDrumHz;
    EffectSettings::Rotary settings;
    DryMixBuffer dry;
};
} // namespace veltrane
