#include "engine/NoiseGate.h"

#include <algorithm>
#include <cmath>

namespace veltrane
{
namespace
{
float clamp01(float x) noexcept { return std::clamp(x, 0.0f, 1.0f); }
} // namespace

float NoiseGate::coefficientFor(float seconds, double rate) noexcept
{
    return 1.0f - std::exp(-1.0f / (seconds * float(rate)));
}

void NoiseGate::prepare(double rate) noexcept
{
    sampleRate = rate;
    attackCoeff = coefficientFor(0.0005f, rate);
    releaseCoeff = coefficientFor(0.050f, rate);
    envelopeAttackCoeff = coefficientFor(0.010f, rate);
    envelopeReleaseCoeff = coefficientFor(0.050f, rate);
    for (auto& c : channels)
        c = Channel {};
}

void NoiseGate::setControls(float threshold, float ratioControl, float attack, float release) noexcept
{
    openThresholdDb = clamp01(threshold) * 60.0f - 60.0f;
    closeThresholdDb = openThresholdDb - 5.0f;
    ratio = clamp01(ratioControl) * 18.5f + 1.5f;

    auto timeSeconds = [](float ms) { return ms < 0.01f ? 0.00001f : ms * 0.001f; };
    attackCoeff = coefficientFor(timeSeconds(clamp01(attack) * 49.9f + 0.1f), sampleRate);
    releaseCoeff = coefficientFor(timeSeconds(clamp01(release) * 495.0f + 5.0f), sampleRate);
}

void NoiseGate::process(float* samples, int numSamples, int channel) noexcept
{
    auto& state = channels[channel];
    const float openLevel = std::pow(10.0f, openThresholdDb / 20.0f);
    const float closeLevel = std::pow(10.0f, closeThresholdDb / 20.0f);

    auto reduction = [this](float envelope) {
        const float e = std::max(envelope, 0.0000001f);
        const float level = e > 0.0000001f ? 20.0f * std::log10(e) : -120.0f;
        const float g = std::pow(10.0f, (ratio - 1.0f) * std::max(0.0f, openThresholdDb - level) / -20.0f);
        return std::max(g, 0.00001f);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = samples[i];
        const float a = std::abs(x);
        state.envelope += (a - state.envelope) * (a > state.envelope ? envelopeAttackCoeff : envelopeReleaseCoeff);

        float target;
        if (!state.open && state.envelope > openLevel)
        {
            state.open = true;
            target = 1.0f;
        }
        else if (state.open && state.envelope < closeLevel)
        {
            state.open = false;
            target = reduction(state.envelope);
        }
        else
        {
            target = state.open ? 1.0f : reduction(state.envelope);
        }

        state.gain += (target - state.gain) * (target > state.gain ? attackCoeff : releaseCoeff);
        samples[i] = x * state.gain;
    }
}
} // namespace veltrane
