#include "OwnFxTestSignals.h"

#include "engine/UnivibeEffect.h"

#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <array>
#include <cmath>
#include <memory>

namespace veltrane
{
namespace
{
EffectSettings::Univibe univibe(float rateHz, float depth, float mix = 1.0f)
{
    EffectSettings::Univibe s;
    s.on = true;
    s.rateHz = rateHz;
    s.depth = depth;
    s.mix = mix;
    return s;
}

// Independent model of the wet path: four cookbook all-passes per channel whose corners are set once per block
// from the LFO, and the output (x + allpassed) / 2.
class ReferenceUnivibe
{
public:
    explicit ReferenceUnivibe(double rate)
        : sampleRate(rate)
    {
        for (auto* chain : {&left, &right})
            for (auto& f : *chain)
                f.coefficients = juce::dsp::IIR::Coefficients<float>::makeAllPass(rate, 1000.0f, 0.707f);
    }

    void process(float* l, float* r, int n, float rateHz, float depth)
    {
        double advanced = phase + static_cast<double>(rateHz) * n / sampleRate;
        phase = static_cast<float>(advanced - std::floor(advanced));
        const float lfo = std::sin(6.2831855f * phase);
        const std::array<float, 4> bases {250.0f, 500.0f, 1000.0f, 2000.0f};

        for (std::size_t k = 0; k < 4; ++k)
        {
            const float hz = std::clamp(bases[k] * std::pow(2.0f, lfo * std::clamp(depth, 0.0f, 1.0f)), 60.0f, 8000.0f);
            auto c = juce::dsp::IIR::Coefficients<float>::makeAllPass(sampleRate, hz, 0.707f);
            left[k].coefficients = c;
            right[k].coefficients = c;
        }

        for (int i = 0; i < n; ++i)
        {
            float a = l[i], b = r[i];
            for (std::size_t k = 0; k < 4; ++k)
            {
                a = left[k].processSample(a);
                b = right[k].processSample(b);
            }
            l[i] = (l[i] + a) * 0.5f;
            r[i] = (r[i] + b) * 0.5f;
        }
    }

private:
    double sampleRate;
    float phase = 0.0f;
    std::array<juce::dsp::IIR::Filter<float>, 4> left, right;
};

struct SweepCase
{
    double sampleRate;
    int blockSize;
    float rateHz;
    float depth;
    float tolerance;
};

class UnivibeSweep : public ::testing::TestWithParam<SweepCase>
{
};

TEST_P(UnivibeSweep, AllPassCornersFollowTheBlockRateLfo)
{
    const auto c = GetParam();
    const int total = static_cast<int>(c.sampleRate * 0.6);
    auto left = testing::testSignal(total, c.sampleRate, 21);
    auto right = testing::testSignal(total, c.sampleRate, 22);
    auto refLeft = left, refRight = right;

    auto effect = std::make_unique<UnivibeEffect>();
    effect->prepare(c.sampleRate, c.blockSize);
    effect->setSettings(univibe(c.rateHz, c.depth));
    testing::processInBlocks(*effect, left, right, c.blockSize);

    ReferenceUnivibe reference(c.sampleRate);
    for (int start = 0; start < total; start += c.blockSize)
    {
        const int n = std::min(c.blockSize, total - start);
        reference.process(refLeft.data() + start, refRight.data() + start, n, c.rateHz, c.depth);
    }

    for (std::size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NEAR(left[i], refLeft[i], c.tolerance) << "sample " << i;
        ASSERT_NEAR(right[i], refRight[i], c.tolerance) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, UnivibeSweep,
                         ::testing::Values(SweepCase {44100.0, 512, 4.0f, 0.6f, 1e-5f},
                                           SweepCase {48000.0, 64, 10.0f, 1.0f, 1e-5f},
                                           SweepCase {96000.0, 1, 2.5f, 1.0f, 1e-5f},
                                           SweepCase {48000.0, 333, 4.0f, 0.0f, 1e-5f},
                                           // depth above 1 sweeps no further than depth 1
                                           SweepCase {48000.0, 256, 3.0f, 1.5f, 1e-5f}));

TEST(Univibe, WithDepthZeroTheRateDoesNotMoveTheSound)
{
    const int total = 40000;
    auto slowLeft = testing::testSignal(total, 48000.0, 7), slowRight = testing::testSignal(total, 48000.0, 8);
    auto fastLeft = slowLeft, fastRight = slowRight;
    auto slow = std::make_unique<UnivibeEffect>();
    auto fast = std::make_unique<UnivibeEffect>();
    for (auto* e : {slow.get(), fast.get()})
        e->prepare(48000.0, 480);
    slow->setSettings(univibe(0.1f, 0.0f));
    fast->setSettings(univibe(10.0f, 0.0f));
    testing::processInBlocks(*slow, slowLeft, slowRight, 480);
    testing::processInBlocks(*fast, fastLeft, fastRight, 480);
    EXPECT_EQ(slowLeft, fastLeft);
    EXPECT_EQ(slowRight, fastRight);
    EXPECT_NE(slow->getPhase(), fast->getPhase());
}

struct CycleCase
{
    double sampleRate;
    int blockSize;
};

class UnivibeCycle : public ::testing::TestWithParam<CycleCase>
{
};

TEST_P(UnivibeCycle, FourHertzTakesAQuarterSecondPerCycleAtAnyBlockSize)
{
    const auto c = GetParam();
    auto effect = std::make_unique<UnivibeEffect>();
    effect->prepare(c.sampleRate, c.blockSize);
    effect->setSettings(univibe(4.0f, 0.6f));

    std::vector<float> left(static_cast<std::size_t>(c.blockSize)), right(left.size());
    const int quarterSecond = static_cast<int>(c.sampleRate / 4.0);
    long processed = 0;

    while (processed < 3L * quarterSecond)
    {
        effect->process(left.data(), right.data(), c.blockSize);
        processed += c.blockSize;
        const double expected = 4.0 * static_cast<double>(processed) / c.sampleRate;
        ASSERT_LT(testing::cyclicDistance(effect->getPhase(), expected), 1e-3) << "after " << processed;
        ASSERT_GE(effect->getPhase(), 0.0f);
        ASSERT_LT(effect->getPhase(), 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, UnivibeCycle,
                         ::testing::Values(CycleCase {48000.0, 1}, CycleCase {48000.0, 7}, CycleCase {48000.0, 480},
                                           CycleCase {44100.0, 512}, CycleCase {44100.0, 11025},
                                           CycleCase {96000.0, 4096}));

TEST(Univibe, TheLfoMovesByTheWholeBlockEvenBeyondThePreparedSize)
{
    auto effect = std::make_unique<UnivibeEffect>();
    effect->prepare(48000.0, 64);
    effect->setSettings(univibe(4.0f, 0.6f));
    std::vector<float> left(4800, 0.0f), right(4800, 0.0f);
    effect->process(left.data(), right.data(), 4800);
    EXPECT_NEAR(effect->getPhase(), 0.4f, 1e-6f);
}

TEST(Univibe, PrepareClearsTheFiltersButKeepsThePhase)
{
    auto effect = std::make_unique<UnivibeEffect>();
    effect->prepare(48000.0, 512);
    effect->setSettings(univibe(4.0f, 1.0f));
    auto left = testing::testSignal(3000, 48000.0, 1), right = testing::testSignal(3000, 48000.0, 2);
    testing::processInBlocks(*effect, left, right, 512);
    const float phaseBefore = effect->getPhase();
    ASSERT_GT(phaseBefore, 0.0f);

    effect->prepare(44100.0, 512);
    EXPECT_EQ(effect->getPhase(), phaseBefore);

    // Without the filters' ringing, silence in gives silence out.
    std::vector<float> silentLeft(512, 0.0f), silentRight(512, 0.0f);
    effect->process(silentLeft.data(), silentRight.data(), 512);
    for (float s : silentLeft)
        ASSERT_EQ(s, 0.0f);
}

TEST(Univibe, BothChannelsSeeTheSameSweep)
{
    auto effect = std::make_unique<UnivibeEffect>();
    effect->prepare(48000.0, 256);
    effect->setSettings(univibe(6.0f, 1.0f));
    auto left = testing::testSignal(20000, 48000.0, 3);
    auto right = left;
    testing::processInBlocks(*effect, left, right, 256);
    EXPECT_EQ(left, right);
}
} // namespace
} // namespace veltrane
