#include "engine/RotarySpeakerEffect.h"

#include "engine/OwnEffectConstants.h"

#include <algorithm>
#include <cmath>

namespace veltrane
{
namespace
{
constexpr float bandQ = 0.707f;
constexpr double maximumDelaySeconds = 0.01;
// Each sweep spans 0 to twice this, 0 to 8 ms.
constexpr double sweepSeconds = 0.004;
constexpr float hornLevelSwing = 0.18f;
constexpr float drumLevelSwing = 0.12f;
constexpr int left = 0;
constexpr int right = 1;

float advance(float phase, float rateHz, double sampleRate) noexcept
{
    auto next = static_cast<float>(phase + rateHz / sampleRate);
    if (next >= 1.0f)
        next -= 1.0f;
    return next;
}
} // namespace

RotarySpeakerEffect::RotarySpeakerEffect()
    : hornCoefficients(new Coefficients(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f))
    , drumCoefficients(new Coefficients(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f))
    , hornHighPassLeft(hornCoefficients)
    , hornHighPassRight(hornCoefficients)
    , drumLowPassLeft(drumCoefficients)
    , drumLowPassRight(drumCoefficients)
{
}

void RotarySpeakerEffect::prepare(double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;

    *hornCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass(sampleRate, crossoverHz, bandQ);
    *drumCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass(sampleRate, crossoverHz, bandQ);
    hornHighPassLeft.reset();
    hornHighPassRight.reset();
    drumLowPassLeft.reset();
    drumLowPassRight.reset();

    const juce::dsp::ProcessSpec processSpec {sampleRate, static_cast<juce::uint32>(std::max(1, maxBlockSize)), 2};
    const auto maximumDelay = static_cast<int>(std::lround(maximumDelaySeconds * sampleRate));

    for (auto* line : {&hornDelay, &drumDelay})
    {
        line->prepare(processSpec);
        line->setMaximumDelayInSamples(maximumDelay);
        line->reset();
    }

    dry.prepare(maxBlockSize);
}

void RotarySpeakerEffect::setSettings(const EffectSettings::Rotary& newSettings) noexcept
{
    settings = newSettings;
    const bool slow = settings.speed < 0.5f;
    hornRateHz = slow ? slowHornHz : fastHornHz;
    drumRateHz = slow ? slowDrumHz : fastDrumHz;
}

void RotarySpeakerEffect::process(float* leftSamples, float* rightSamples, int numSamples) noexcept
{
    if (!settings.on || numSamples < 1)
        return;

    const int count = dry.capture(leftSamples, rightSamples, numSamples);
    const float hornWeight = std::clamp(settings.balance, 0.0f, 1.0f);
    const float drumWeight = 1.0f - hornWeight;
    const auto sweep = static_cast<float>(sweepSeconds * sampleRate);

    for (int i = 0; i < count; ++i)
    {
        hornPhase = advance(hornPhase, hornRateHz, sampleRate);
        drumPhase = advance(drumPhase, drumRateHz, sampleRate);

        const float hornAngle = owneffects::twoPi * hornPhase;
        const float drumAngle = owneffects::twoPi * drumPhase;
        const float hornSineLeft = std::sin(hornAngle);
        const float hornSineRight = std::sin(hornAngle + owneffects::pi);
        const float drumSineLeft = std::sin(drumAngle);
        const float drumSineRight = std::sin(drumAngle + owneffects::pi);

        hornDelay.pushSample(left, hornHighPassLeft.processSample(leftSamples[i]));
        hornDelay.pushSample(right, hornHighPassRight.processSample(rightSamples[i]));
        drumDelay.pushSample(left, drumLowPassLeft.processSample(leftSamples[i]));
        drumDelay.pushSample(right, drumLowPassRight.processSample(rightSamples[i]));

        const float hornLeft = hornDelay.popSample(left, (hornSineLeft + 1.0f) * sweep);
        const float hornRight = hornDelay.popSample(right, (hornSineRight + 1.0f) * sweep);
        const float drumLeft = drumDelay.popSample(left, (drumSineLeft + 1.0f) * sweep);
        const float drumRight = drumDelay.popSample(right, (drumSineRight + 1.0f) * sweep);

        leftSamples[i] = hornLeft * hornWeight * (1.0f + hornLevelSwing * hornSineLeft) +
                         drumLeft * drumWeight * (1.0f + drumLevelSwing * drumSineLeft);
        rightSamples[i] = hornRight * hornWeight * (1.0f + hornLevelSwing * hornSineRight) +
                          drumRight * drumWeight * (1.0f + drumLevelSwing * drumSineRight);
    }

    dry.mixInto(leftSamples, rightSamples, count, settings.mix);
}
} // namespace veltrane
