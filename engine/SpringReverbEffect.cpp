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

// Both run a whole stretch with their state in locals: a store to the buffer could otherwise be the state itself
// as far as the compiler knows, and it would reload all of it for every sample.
void SpringReverbEffect::Comb::addTo(const float* input, float* sum, int numSamples) noexcept
{
    float* const samples = buffer.data();
    int at = position;
    float held = memory;
    for (int i = 0; i < numSamples; ++i)
    {
        const float output = samples[at];
        held = output * undamped + held * damping;
        samples[at] = input[i] + held * feedback;
        if (++at >= length)
            at = 0;
        sum[i] += output;
    }
    position = at;
    memory = held;
}

void SpringReverbEffect::AllPass::run(float* samples, int numSamples) noexcept
{
    float* const line = buffer.data();
    int at = position;
    for (int i = 0; i < numSamples; ++i)
    {
        const float delayed = line[at];
        const float written = samples[i] + feedback * delayed;
        line[at] = written;
        if (++at >= length)
            at = 0;
        samples[i] = delayed - feedback * written;
    }
    position = at;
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

    // Each comb and all-pass is a stream of its own, so running one over a stretch, then the next, gives every sample
    // what running them all sample by sample gives, the combs' sum taken in the same order.
    constexpr int stretch = 256;
    float sum[stretch];
    for (int done = 0; done < count; done += stretch)
    {
        const int n = std::min(stretch, count - done);
        for (int side = 0; side < 2; ++side)
        {
            float* const samples = (side == 0 ? left : right) + done;
            std::fill_n(sum, n, 0.0f);
            for (int c = 0; c < numCombs / 2; ++c)
                combs[static_cast<std::size_t>(side * numCombs / 2 + c)].addTo(samples, sum, n);
            for (int i = 0; i < n; ++i)
                samples[i] = sum[i] * combSumGain;
            allPasses[static_cast<std::size_t>(2 * side)].run(samples, n);
            allPasses[static_cast<std::size_t>(2 * side + 1)].run(samples, n);
        }
    }

    dry.mixInto(left, right, count, settings.mix);
}
} // namespace veltrane
