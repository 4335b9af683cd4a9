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

// stepPerSample is rateHz / sampleRate, worked out once per block in double precision.
float advance(float phase, double stepPerSample) noexcept
{
    auto next = static_cast<float>(phase + stepPerSample);
    if (next >= 1.0f)
        next -= 1.0f;
    return next;
}
} // namespace

RotarySpeakerEffect::RotarySpeakerEffect() = default;

void RotarySpeakerEffect::SweptDelay::prepare(int maximumDelay)
{
    size = std::max(4, maximumDelay + 1);
    for (auto& samples : channels)
        samples.assign(static_cast<std::size_t>(size), 0.0f);
    position = 0;
}

float RotarySpeakerEffect::SweptDelay::read(int channel, float delay) const noexcept
{
    const auto longest = static_cast<float>(size - 1);
    const float clamped = delay < 0.0f ? 0.0f : (longest < delay ? longest : delay);
    // The clamped delay is not negative, so truncating is flooring.
    const auto whole = static_cast<int>(clamped);
    const float fraction = clamped - static_cast<float>(whole);

    auto newer = position + whole;
    auto older = newer + 1;
    if (older >= size)
    {
        newer %= size;
        older %= size;
    }
    const auto& samples = channels[static_cast<std::size_t>(channel)];
    const float newerValue = samples[static_cast<std::size_t>(newer)];
    const float olderValue = samples[static_cast<std::size_t>(older)];
    return newerValue + fraction * (olderValue - newerValue);
}

void RotarySpeakerEffect::prepare(double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;

    using Makers = juce::dsp::IIR::ArrayCoefficients<float>;
    hornCoefficients = fx::frameworkBiquad(Makers::makeHighPass(sampleRate, crossoverHz, bandQ));
    drumCoefficients = fx::frameworkBiquad(Makers::makeLowPass(sampleRate, crossoverHz, bandQ));
    hornHighPassLeft = hornHighPassRight = {};
    drumLowPassLeft = drumLowPassRight = {};

    const auto maximumDelay = static_cast<int>(std::lround(maximumDelaySeconds * sampleRate));
    hornDelay.prepare(maximumDelay);
    drumDelay.prepare(maximumDelay);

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

    const double hornStep = hornRateHz / sampleRate;
    const double drumStep = drumRateHz / sampleRate;

    for (int i = 0; i < count; ++i)
    {
        hornPhase = advance(hornPhase, hornStep);
        drumPhase = advance(drumPhase, drumStep);

        const float hornAngle = owneffects::twoPi * hornPhase;
        const float drumAngle = owneffects::twoPi * drumPhase;
        const float hornSineLeft = std::sin(hornAngle);
        const float hornSineRight = std::sin(hornAngle + owneffects::pi);
        const float drumSineLeft = std::sin(drumAngle);
        const float drumSineRight = std::sin(drumAngle + owneffects::pi);

        hornDelay.write(left, fx::runFrameworkBiquad(hornCoefficients, hornHighPassLeft, leftSamples[i]));
        hornDelay.write(right, fx::runFrameworkBiquad(hornCoefficients, hornHighPassRight, rightSamples[i]));
        drumDelay.write(left, fx::runFrameworkBiquad(drumCoefficients, drumLowPassLeft, leftSamples[i]));
        drumDelay.write(right, fx::runFrameworkBiquad(drumCoefficients, drumLowPassRight, rightSamples[i]));

        const float hornLeft = hornDelay.read(left, (hornSineLeft + 1.0f) * sweep);
        const float hornRight = hornDelay.read(right, (hornSineRight + 1.0f) * sweep);
        const float drumLeft = drumDelay.read(left, (drumSineLeft + 1.0f) * sweep);
        const float drumRight = drumDelay.read(right, (drumSineRight + 1.0f) * sweep);
        hornDelay.step();
        drumDelay.step();

        leftSamples[i] = hornLeft * hornWeight * (1.0f + hornLevelSwing * hornSineLeft) +
                         drumLeft * drumWeight * (1.0f + drumLevelSwing * drumSineLeft);
        rightSamples[i] = hornRight * hornWeight * (1.0f + hornLevelSwing * hornSineRight) +
                          drumRight * drumWeight * (1.0f + drumLevelSwing * drumSineRight);
    }

    dry.mixInto(leftSamples, rightSamples, count, settings.mix);
}
} // namespace veltrane
