#pragma once

#include "engine/DryMixBuffer.h"
#include "engine/EngineSettings.h"

#include <JuceHeader.h>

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
    int getMaximumDelayInSamples() const noexcept { return hornDelay.getMaximumDelayInSamples(); }

private:
    using Filter = juce::dsp::IIR::Filter<float>;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    using DelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    Coefficients::Ptr hornCoefficients, drumCoefficients;
    Filter hornHighPassLeft, hornHighPassRight;
    Filter drumLowPassLeft, drumLowPassRight;
    DelayLine hornDelay, drumDelay;
    double sampleRate = 44100.0;
    float hornPhase = 0.0f, drumPhase = 0.0f;
    float hornRateHz = slowHornHz, drumRateHz = slowDrumHz;
    EffectSettings::Rotary settings;
    DryMixBuffer dry;
};
} // namespace veltrane
