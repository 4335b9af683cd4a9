#include "OwnFxTestSignals.h"

#include "engine/RotarySpeakerEffect.h"

#include <gtest/gtest.h>

#include <JuceHeader.h>

#include <cmath>
#include <deque>
#include <memory>

namespace veltrane
{
namespace
{
EffectSettings::Rotary rotary(float speed, float balance, float mix = 1.0f)
{
    EffectSettings::Rotary s;
    s.on = true;
    s.speed = speed;
    s.balance = balance;
    s.mix = mix;
    return s;
}

std::unique_ptr<RotarySpeakerEffect> preparedRotary(double sampleRate, int maxBlock, const EffectSettings::Rotary& s)
{
    auto effect = std::make_unique<RotarySpeakerEffect>();
    effect->prepare(sampleRate, maxBlock);
    effect->setSettings(s);
    return effect;
}

struct SpeedCase
{
    float speed;
    float hornHz;
    float drumHz;
};

class RotarySpeed : public ::testing::TestWithParam<SpeedCase>
{
};

TEST_P(RotarySpeed, SpeedPicksSlowOrFastRatesAndThePhasesRunAtThem)
{
    const auto c = GetParam();
    auto effect = preparedRotary(48000.0, 480, rotary(c.speed, 0.5f));
    EXPECT_EQ(effect->getHornRateHz(), c.hornHz);
    EXPECT_EQ(effect->getDrumRateHz(), c.drumHz);

    // 1.25 s of audio: the phases have moved by rate x 1.25 cycles.
    std::vector<float> left(60000, 0.1f), right(60000, -0.1f);
    testing::processInBlocks(*effect, left, right, 480);
    EXPECT_LT(testing::cyclicDistance(effect->getHornPhase(), c.hornHz * 1.25), 2e-3);
    EXPECT_LT(testing::cyclicDistance(effect->getDrumPhase(), c.drumHz * 1.25), 2e-3);
}

INSTANTIATE_TEST_SUITE_P(Rows, RotarySpeed,
                         ::testing::Values(SpeedCase {0.0f, 0.7f, 0.5f}, SpeedCase {0.49f, 0.7f, 0.5f},
                                           SpeedCase {0.5f, 6.5f, 5.5f}, SpeedCase {1.0f, 6.5f, 5.5f}));

TEST(Rotary, SpeedChangesSwitchAtOnceWithoutARamp)
{
    auto effect = preparedRotary(48000.0, 480, rotary(0.0f, 0.5f));
    std::vector<float> left(480, 0.0f), right(480, 0.0f);
    effect->process(left.data(), right.data(), 480);
    const float before = effect->getHornPhase();

    effect->setSettings(rotary(1.0f, 0.5f));
    effect->process(left.data(), right.data(), 480);
    EXPECT_NEAR(effect->getHornPhase() - before, 6.5 * 480.0 / 48000.0, 1e-5);
}

struct DelayCase
{
    double sampleRate;
    int maximumDelay;
};

class RotaryDelayLines : public ::testing::TestWithParam<DelayCase>
{
};

TEST_P(RotaryDelayLines, HoldTenMillisecondsRoundedToWholeSamples)
{
    const auto c = GetParam();
    auto effect = preparedRotary(c.sampleRate, 0, rotary(0.0f, 0.5f));
    EXPECT_EQ(effect->getMaximumDelayInSamples(), c.maximumDelay);
}

INSTANTIATE_TEST_SUITE_P(Rows, RotaryDelayLines,
                         ::testing::Values(DelayCase {44100.0, 441}, DelayCase {48000.0, 480}, DelayCase {96000.0, 960},
                                           DelayCase {32000.0, 320}, DelayCase {88200.0, 882}));

// Independent model of the wet path: an 800 Hz crossover, a delay of (sine + 1) x 4 ms read with linear
// interpolation from a plain history, a level swing of 18 % on the horn and 12 % on the drum, and the right
// channel half a turn behind the left.
class ReferenceRotary
{
public:
    ReferenceRotary(double rate, float hornHz, float drumHz, float balance)
        : sampleRate(rate)
        , hornRate(hornHz)
        , drumRate(drumHz)
        , b(balance)
    {
        auto hp = juce::dsp::IIR::Coefficients<float>::makeHighPass(rate, 800.0f, 0.707f);
        auto lp = juce::dsp::IIR::Coefficients<float>::makeLowPass(rate, 800.0f, 0.707f);
        for (int ch = 0; ch < 2; ++ch)
        {
            high[ch].coefficients = hp;
            low[ch].coefficients = lp;
        }
    }

    void process(float* l, float* r, int n)
    {
        const float d = static_cast<float>(0.004 * sampleRate);
        float* io[2] = {l, r};
        for (int i = 0; i < n; ++i)
        {
            hornPhase = static_cast<float>(hornPhase + hornRate / sampleRate);
            if (hornPhase >= 1.0f)
                hornPhase -= 1.0f;
            drumPhase = static_cast<float>(drumPhase + drumRate / sampleRate);
            if (drumPhase >= 1.0f)
                drumPhase -= 1.0f;

            for (int ch = 0; ch < 2; ++ch)
            {
                const float offset = ch == 0 ? 0.0f : 3.1415927f;
                const float hs = std::sin(6.2831855f * hornPhase + offset);
                const float ds = std::sin(6.2831855f * drumPhase + offset);
                hornHistory[ch].push_front(high[ch].processSample(io[ch][i]));
                drumHistory[ch].push_front(low[ch].processSample(io[ch][i]));
                const float horn = read(hornHistory[ch], (hs + 1.0f) * d);
                const float drum = read(drumHistory[ch], (ds + 1.0f) * d);
                io[ch][i] = horn * b * (1.0f + 0.18f * hs) + drum * (1.0f - b) * (1.0f + 0.12f * ds);
            }
        }
    }

private:
    static float read(const std::deque<float>& history, float delay)
    {
        const auto whole = static_cast<std::size_t>(std::floor(delay));
        const float frac = delay - static_cast<float>(whole);
        const float newer = whole < history.size() ? history[whole] : 0.0f;
        const float older = whole + 1 < history.size() ? history[whole + 1] : 0.0f;
        return newer + frac * (older - newer);
    }

    double sampleRate;
    float hornRate, drumRate, b;
    float hornPhase = 0.0f, drumPhase = 0.0f;
    juce::dsp::IIR::Filter<float> high[2], low[2];
    std::deque<float> hornHistory[2], drumHistory[2];
};

struct WetCase
{
    double sampleRate;
    float speed;
    float balance;
    int blockSize;
};

class RotaryWet : public ::testing::TestWithParam<WetCase>
{
};

TEST_P(RotaryWet, MatchesTheTwoBandDopplerModel)
{
    const auto c = GetParam();
    const int total = static_cast<int>(c.sampleRate * 0.4);
    auto left = testing::testSignal(total, c.sampleRate, 31), right = testing::testSignal(total, c.sampleRate, 32);
    auto refLeft = left, refRight = right;

    auto effect = preparedRotary(c.sampleRate, c.blockSize, rotary(c.speed, c.balance));
    testing::processInBlocks(*effect, left, right, c.blockSize);

    const bool slow = c.speed < 0.5f;
    ReferenceRotary reference(c.sampleRate, slow ? 0.7f : 6.5f, slow ? 0.5f : 5.5f, std::clamp(c.balance, 0.0f, 1.0f));
    reference.process(refLeft.data(), refRight.data(), total);

    for (std::size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NEAR(left[i], refLeft[i], 1e-5f) << "sample " << i;
        ASSERT_NEAR(right[i], refRight[i], 1e-5f) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RotaryWet,
                         ::testing::Values(WetCase {44100.0, 0.0f, 0.3f, 512}, WetCase {48000.0, 1.0f, 0.7f, 64},
                                           WetCase {96000.0, 0.6f, 0.5f, 1000}, WetCase {48000.0, 1.0f, 1.4f, 256}));

TEST(Rotary, BalanceZeroKeepsOnlyTheDrumWithItsOppositeLevelSwings)
{
    // DC passes the drum's low-pass untouched, so the output shows the drum's level swing alone.
    auto effect = preparedRotary(48000.0, 512, rotary(1.0f, 0.0f));
    std::vector<float> left(96000, 0.5f), right(96000, 0.5f);
    testing::processInBlocks(*effect, left, right, 512);

    float lowest = 10.0f, highest = -10.0f;
    for (std::size_t i = 4800; i < left.size(); ++i)
    {
        lowest = std::min(lowest, left[i]);
        highest = std::max(highest, left[i]);
        // Left and right swing in opposite phase around the input.
        ASSERT_NEAR(left[i] + right[i], 1.0f, 1e-4f) << "sample " << i;
    }
    EXPECT_NEAR(highest, 0.5f * 1.12f, 1e-3f);
    EXPECT_NEAR(lowest, 0.5f * 0.88f, 1e-3f);

    // The horn band is gone: a tone far above the crossover hardly gets through.
    auto tone = preparedRotary(48000.0, 512, rotary(1.0f, 0.0f));
    auto high = testing::sineSignal(48000, 48000.0, 12000.0, 0.5f), highRight = high;
    testing::processInBlocks(*tone, high, highRight, 512);
    EXPECT_LT(testing::rms(high, 4800, high.size()), 0.5 / std::sqrt(2.0) * 0.01);
}

TEST(Rotary, BalanceOneKeepsOnlyTheHorn)
{
    // The horn's high-pass blocks DC and a low tone; the drum's share is zero.
    auto effect = preparedRotary(48000.0, 512, rotary(1.0f, 1.0f));
    std::vector<float> left(48000, 0.5f), right(48000, -0.5f);
    testing::processInBlocks(*effect, left, right, 512);
    for (std::size_t i = 24000; i < left.size(); ++i)
        ASSERT_NEAR(left[i], 0.0f, 1e-3f) << "sample " << i;

    auto tone = preparedRotary(48000.0, 512, rotary(1.0f, 1.0f));
    auto low = testing::sineSignal(48000, 48000.0, 40.0, 0.5f), lowRight = low;
    testing::processInBlocks(*tone, low, lowRight, 512);
    EXPECT_LT(testing::rms(low, 4800, low.size()), 0.5 / std::sqrt(2.0) * 0.01);

    // Far above the crossover the horn passes at close to full level, swinging by 18 % either way.
    auto bright = preparedRotary(48000.0, 512, rotary(1.0f, 1.0f));
    auto high = testing::sineSignal(96000, 48000.0, 9000.0, 0.5f), highRight = high;
    testing::processInBlocks(*bright, high, highRight, 512);
    float peak = 0.0f;
    for (std::size_t i = 4800; i < high.size(); ++i)
        peak = std::max(peak, std::abs(high[i]));
    EXPECT_NEAR(peak, 0.5f * 1.18f, 0.02f);
}

TEST(Rotary, PrepareClearsFiltersAndDelaysButKeepsThePhases)
{
    auto effect = preparedRotary(48000.0, 512, rotary(1.0f, 0.5f));
    auto left = testing::testSignal(5000, 48000.0, 1), right = testing::testSignal(5000, 48000.0, 2);
    testing::processInBlocks(*effect, left, right, 512);
    const float horn = effect->getHornPhase(), drum = effect->getDrumPhase();

    effect->prepare(48000.0, 512);
    EXPECT_EQ(effect->getHornPhase(), horn);
    EXPECT_EQ(effect->getDrumPhase(), drum);

    std::vector<float> silentLeft(512, 0.0f), silentRight(512, 0.0f);
    effect->process(silentLeft.data(), silentRight.data(), 512);
    for (std::size_t i = 0; i < silentLeft.size(); ++i)
    {
        ASSERT_EQ(silentLeft[i], 0.0f);
        ASSERT_EQ(silentRight[i], 0.0f);
    }
}
} // namespace
} // namespace veltrane
