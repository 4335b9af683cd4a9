#include "engine/SpringReverbEffect.h"

#include <algorithm>

namespace veltrane
{
namespace
{
constexpr float combSumGain = 0.25f;

int bufferLength(double seconds, double sampleRate) noexcept
{
    return std::max(1, static_cast<int>(seconds * sampleRate));
}

template <typename Filter> void resizeAndRestart(Filter& filter, int length)
{
    filter.buffer.resize(static_cast<std::size_t>(length), 0.0f);
    filter.length = length;
    filter.position = 0;
}
} // namespace

// Unequal lengths that are no multiples of one another keep the echoes from lining up; the right channel's differ
// slightly from the left's so the two sides decorrelate.
const std::array<double, SpringReverbEffect::numCombs> SpringReverbEffect::combSeconds {
    29.7e-3, 37.1e-3, 41.1e-3, 43.7e-3, 30.3e-3, 37.7e-3, 41.9e-3, 44.3e-3};

const std::array<double, SpringReverbEffect::numAllPasses> SpringReverbEffect::allPassSeconds {5.8e-3, 1.9e-3, 6.1e-3,
                                                                                               2.1e-3};

float SpringReverbEffect::Comb::step(float input) noexcept
{
    auto& slot = buffer[static_cast<std::size_t>(position)];
    const float output = slot;
    memory = output * undamped + memory * damping;
    slot = input + memory * feedback;
    if (++position >= length)
        position = 0;
    return output;
}

float SpringReverbEffect::AllPass::step(float input) noexcept
{
    auto& slot = buffer[static_cast<std::size_t>(position)];
    const float delayed = slot;
    const float written = input + feedback * delayed;
    slot = written;
    if (++position >= length)
        position = 0;
    return delayed - feedback * written;
}

SpringReverbEffect::SpringReverbEffect()
{
    setSettings(EffectSettings::SpringReverb {});
}

void SpringReverbEffect::prepare(double sampleRate, int maxBlockSize)
{
    for (int i = 0; i < numCombs; ++i)
    {
        auto& comb = combs[static_cast<std::size_t>(i)];
        resizeAndRestart(comb, bufferLength(combSeconds[static_cast<std::size_t>(i)], sampleRate));
        comb.memory = 0.0f;
    }

    for (int i = 0; i < numAllPasses; ++i)
        resizeAndRestart(allPasses[static_cast<std::size_t>(i)],
                         bufferLength(allPassSeconds[static_cast<std::size_t>(i)], sampleRate));

    dry.prepare(maxBlockSize);
}

void SpringReverbEffect::setSettings(const EffectSettings::SpringReverb& newSettings) noexcept
{
    const float feedback = 0.5f + 0.44f * std::clamp(newSettings.dwell, 0.0f, 1.0f);
    const float damping = 0.7f - 0.6f * std::clamp(newSettings.tension, 0.0f, 1.0f);

    for (auto& comb : combs)
    {
        comb.feedback = feedback;
        comb.damping = damping;
        comb.undamped = 1.0f - damping;
    }

    settings = newSettings;
}

int SpringReverbEffect::getCombLength(int comb) const noexcept
{
    return static_cast<int>(combs[static_cast<std::size_t>(comb)].buffer.size());
}

int SpringReverbEffect::getAllPassLength(int allPass) const noexcept
{
    return static_cast<int>(allPasses[static_cast<std::size_t>(allPass)].buffer.size());
}

void SpringReverbEffect::process(float* left, float* right, int numSamples) noexcept
{
    if (!settings.on || numSamples < 1)
        return;

    const int count = dry.capture(left, right, numSamples);

    for (int i = 0; i < count; ++i)
    {
        float sumLeft = 0.0f, sumRight = 0.0f;

        for (std::size_t c = 0; c < numCombs / 2; ++c)
            sumLeft += combs[c].step(left[i]);
        for (std::size_t c = numCombs / 2; c < numCombs; ++c)
            sumRight += combs[c].step(right[i]);

        left[i] = allPasses[1].step(allPasses[0].step(sumLeft * combSumGain));
        right[i] = allPasses[3].step(allPasses[2].step(sumRight * combSumGain));
    }

    dry.mixInto(left, right, count, settings.mix);
}
} // namespace veltrane
