#include "engine/UnivibeEffect.h"

#include "engine/OwnEffectConstants.h"

#include <algorithm>
#include <cmath>

namespace veltrane
{
namespace
{
constexpr float stageQ = 0.707f;
constexpr float lowestStageHz = 60.0f;
constexpr float highestStageHz = 8000.0f;
} // namespace

UnivibeEffect::UnivibeEffect() = default;

void UnivibeEffect::prepare(double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    leftStages = {};
    rightStages = {};
    dry.prepare(maxBlockSize);
}

void UnivibeEffect::advancePhase(int numSamples) noexcept
{
    double advanced = phase + settings.rateHz * static_cast<float>(numSamples) / sampleRate;
    advanced -= std::floor(advanced);
    phase = static_cast<float>(advanced);

    // A fraction just below 1 can round up to 1 in single precision.
    if (phase >= 1.0f || phase < 0.0f)
        phase = 0.0f;
}

void UnivibeEffect::updateStages() noexcept
{
    const float lfo = std::sin(owneffects::twoPi * phase);
    const float depth = std::clamp(settings.depth, 0.0f, 1.0f);
    const float octaves = lfo * depth;

    for (int k = 0; k < numStages; ++k)
    {
        const auto index = static_cast<std::size_t>(k);
        const float frequency =
            std::clamp(baseFrequenciesHz[index] * std::pow(2.0f, octaves), lowestStageHz, highestStageHz);
        stageCoefficients[index] =
            fx::frameworkBiquad(juce::dsp::IIR::ArrayCoefficients<float>::makeAllPass(sampleRate, frequency, stageQ));
    }
}

void UnivibeEffect::process(float* left, float* right, int numSamples) noexcept
{
    if (!settings.on || numSamples < 1)
        return;

    const int count = dry.capture(left, right, numSamples);
    advancePhase(numSamples);
    updateStages();

    // Locals for the block, so the stages' state needs no reload after every store to the audio.
    const auto coefficients = stageCoefficients;
    auto leftState = leftStages;
    auto rightState = rightStages;

    for (int i = 0; i < count; ++i)
    {
        float allPassedLeft = left[i];
        float allPassedRight = right[i];

        for (std::size_t k = 0; k < numStages; ++k)
        {
            allPassedLeft = fx::runFrameworkBiquad(coefficients[k], leftState[k], allPassedLeft);
            allPassedRight = fx::runFrameworkBiquad(coefficients[k], rightState[k], allPassedRight);
        }

        left[i] = (left[i] + allPassedLeft) * 0.5f;
        right[i] = (right[i] + allPassedRight) * 0.5f;
    }

    leftStages = leftState;
    rightStages = rightState;

    dry.mixInto(left, right, count, settings.mix);
}
} // namespace veltrane
