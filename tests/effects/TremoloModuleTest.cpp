#include "effects/TremoloModule.h"

#include "effects/ChorusModule.h"

#include "EffectTestSignals.h"
#include "ModuleConformance.h"
#include "ModuleTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace veltrane::fx
{
namespace
{
using testing::ModuleTestHost;

const bool kConformanceRows = conformance::registerModuleRows({
    "tremolo",
    "Tremolo",
    "Modulation",
    "",
    "",
    conformance::Channels::mono,
    /*hasActivate*/ false,
    /*hasLoadLayout*/ false,
    {
        {"tremolo.SINE", "", "B", 0.0f, 0.0f, 1.0f, 1.0f, {{"triangle", ""}, {"sine", ""}, {"square", ""}}},
        {"tremolo.depth", "Depth", "S", 0.5f, 0.0f, 1.0f, 0.01f},
        {"tremolo.freq", "Freq", "S", 5.0f, 0.1f, 50.0f, 0.1f},
        {"tremolo.wet_dry", "Dry/Wet", "S", 100.0f, 0.0f, 100.0f, 1.0f},
    }});


// Gain of every sample for a steady input of 1.
std::vector<float> gainCurve(ModuleTestHost& tremolo, std::size_t length)
{
    std::vector<float> samples(length, 1.0f);
    tremolo.process(samples);
    return samples;
}

class TremoloTriangle : public ::testing::TestWithParam<std::int32_t>
{
};

TEST_P(TremoloTriangle, CountsUpToTheHalfPeriodAndBackToZero)
{
    const std::int32_t halfPeriod = GetParam();
    ModuleTestHost tremolo(makeTremoloModule, 48000);
    auto& m = tremolo.state<TremoloModule>();
    for (std::int32_t n = 1; n <= 6 * halfPeriod; ++n)
    {
        const std::int32_t position = n % (2 * halfPeriod);
        const std::int32_t expected = position <= halfPeriod ? position : 2 * halfPeriod - position;
        ASSERT_EQ(advanceTremoloTriangle(m, halfPeriod), expected) << "sample " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Tremolo, TremoloTriangle, ::testing::Values(1, 2, 3, 7, 4800));

struct HalfPeriodCase
{
    double rate;
    float freq;
    std::int32_t halfPeriod;
};

class TremoloHalfPeriod : public ::testing::TestWithParam<HalfPeriodCase>
{
};

TEST_P(TremoloHalfPeriod, IsHalfTheRateOverTheFrequencyTruncated)
{
    const auto& c = GetParam();
    EXPECT_EQ(tremoloHalfPeriod(0.5 * c.rate, c.freq), c.halfPeriod);
}

INSTANTIATE_TEST_SUITE_P(Tremolo, TremoloHalfPeriod,
                         ::testing::Values(HalfPeriodCase{48000, 5.0f, 4800}, HalfPeriodCase{44100, 3.0f, 7350},
                                           HalfPeriodCase{48000, 7.0f, 3428}, HalfPeriodCase{48000, 50.0f, 480},
                                           HalfPeriodCase{96000, 0.1f, 479999}, HalfPeriodCase{100, 50.0f, 1},
                                           // Below one sample, and rates no control can reach, stay defined.
                                           HalfPeriodCase{1, 50.0f, 1}, HalfPeriodCase{48000, 0.0f, 1 << 30},
                                           HalfPeriodCase{48000, -3.0f, 1 << 30},
                                           HalfPeriodCase{48000, std::numeric_limits<float>::quiet_NaN(), 1 << 30}));

struct WaveCase
{
    const char* name;
    std::int32_t rate;
    float freq;
    float depth;
};

void PrintTo(const WaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class TremoloWave : public ::testing::TestWithParam<WaveCase>
{
};

TEST_P(TremoloWave, GainRepeatsEveryTriangleCycleAndLagsTheLamp)
{
    const WaveCase& c = GetParam();
    ModuleTestHost tremolo(makeTremoloModule, c.rate);
    auto& m = tremolo.state<TremoloModule>();
    m.freq = c.freq;
    m.depth = c.depth;
    const std::int32_t half = tremoloHalfPeriod(0.5 * c.rate, c.freq);
    const std::size_t period = 2 * static_cast<std::size_t>(half);

    // Long enough for the cell to settle into its cycle.
    const std::size_t cycles = std::max<std::size_t>(12, 2 * c.rate / period + 4);
    const auto gain = gainCurve(tremolo, cycles * period);
    const std::size_t last = (cycles - 1) * period;

    double driftOverPeriod = 0.0, differenceOverHalf = 0.0;
    for (std::size_t n = last; n < gain.size(); ++n)
    {
        driftOverPeriod = std::max(driftOverPeriod, std::fabs(double(gain[n]) - gain[n - period]));
        differenceOverHalf = std::max(differenceOverHalf, std::fabs(double(gain[n]) - gain[n - half]));
    }
    EXPECT_LT(driftOverPeriod, 1e-6);
    EXPECT_GT(differenceOverHalf, 0.05);

    // The lamp is brightest at the top of the triangle (count N); the cell follows it late, so the loudest point
    // falls in the triangle's falling half and the quietest in its rising half.
    const auto loudest = static_cast<std::size_t>(std::max_element(gain.begin() + last, gain.end()) - gain.begin());
    const auto quietest = static_cast<std::size_t>(std::min_element(gain.begin() + last, gain.end()) - gain.begin());
    const auto phaseOf = [period](std::size_t n) { return (n + 1) % period; }; // count of that sample's triangle
    EXPECT_GT(phaseOf(loudest), static_cast<std::size_t>(half));
    EXPECT_LT(phaseOf(quietest), static_cast<std::size_t>(half));
    // A fully lit cell (about 300 ohms against 2700) passes at most 0.9.
    EXPECT_LT(gain[loudest], 0.9f);
    EXPECT_GT(gain[quietest], 2700.0f / 1002700.0f);
}

const WaveCase kWaveCases[] = {
    {"Default48k", 48000, 5.0f, 0.5f},
    {"EngineDefault44k", 44100, 5.0f, 0.6f},
    {"SlowFull48k", 48000, 0.5f, 1.0f},
    {"Fast96k", 96000, 20.0f, 0.6f},
    {"Fastest48k", 48000, 50.0f, 1.0f},
};

INSTANTIATE_TEST_SUITE_P(Tremolo, TremoloWave, ::testing::ValuesIn(kWaveCases),
                         [](const auto& row) { return std::string(row.param.name); });

struct SlowCase
{
    std::int32_t rate;
    float depth;
    double toleranceDb;
};

class TremoloSlowWave : public ::testing::TestWithParam<SlowCase>
{
};

TEST_P(TremoloSlowWave, GainFollowsTheLampThroughTheCellsSteadyLaw)
{
    // At the slowest rate the cell (at most 60 ms behind) stays close to its steady state, where its charge equals
    // the lamp drive (1 - depth (1 - v))^1.9 and its resistance is exp(ln 1e6 / ln(8.5519675 h + e)).
    const SlowCase& c = GetParam();
    ModuleTestHost tremolo(makeTremoloModule, c.rate);
    auto& m = tremolo.state<TremoloModule>();
    m.depth = c.depth;
    m.freq = 0.1f;
    const std::int32_t half = tremoloHalfPeriod(0.5 * c.rate, m.freq);
    const std::size_t period = 2 * static_cast<std::size_t>(half);
    const auto gain = gainCurve(tremolo, 2 * period);

    for (std::size_t n = period; n < gain.size(); ++n)
    {
        const std::size_t position = (n + 1) % period;
        const double v = static_cast<double>(position <= static_cast<std::size_t>(half) ? position : period - position)
                         / half;
        const double charge = std::pow(1.0 - c.depth * (1.0 - v), 1.9);
        const double ohms = std::exp(std::log(1e6) / std::log(8.5519675 * charge + std::exp(1.0)));
        const double expected = 2700.0 / (ohms + 2700.0);
        ASSERT_NEAR(20.0 * std::log10(gain[n] / expected), 0.0, c.toleranceDb) << "sample " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Tremolo, TremoloSlowWave,
                         ::testing::Values(SlowCase{48000, 0.3f, 0.05}, SlowCase{96000, 0.3f, 0.05},
                                           SlowCase{48000, 0.6f, 0.5}));

class TremoloCell : public ::testing::TestWithParam<WaveCase>
{
};

TEST_P(TremoloCell, GainFollowsTheCellsRecurrenceFromDark)
{
    // The lamp and cell stepped sample by sample from a cleared (dark) cell, written out apart from the module: the
    // cell's time constant is 60 ms dark and falls twelvefold as it lights, so its rise and lag show in every cycle.
    const WaveCase& c = GetParam();
    ModuleTestHost tremolo(makeTremoloModule, c.rate);
    auto& m = tremolo.state<TremoloModule>();
    m.freq = c.freq;
    m.depth = c.depth;
    const std::size_t length = static_cast<std::size_t>(c.rate) / 2;
    const auto gain = gainCurve(tremolo, length);

    const std::int64_t half = static_cast<std::int64_t>(0.5 * c.rate / c.freq);
    const double T = 1.0 / c.rate;
    double h = 0.0;
    for (std::size_t n = 0; n < length; ++n)
    {
        const std::int64_t position = static_cast<std::int64_t>(n + 1) % (2 * half);
        const double v = static_cast<double>(position <= half ? position : 2 * half - position) / half;
        const double lamp = std::pow(1.0 - c.depth * (1.0 - v), 1.9);
        h *= 1.0 - T / (0.06 * std::pow(12.0, -h) + T);
        h += T * lamp / (0.06 * std::pow(12.0, -h) + T);
        const double ohms = std::pow(1e6, 1.0 / std::log(8.5519675 * h + std::exp(1.0)));
        const double expected = 2700.0 / (ohms + 2700.0);
        ASSERT_NEAR(gain[n] / expected, 1.0, 1e-5) << "sample " << n << ", cell " << h;
    }
}

const WaveCase kCellCases[] = {
    {"Default48k", 48000, 5.0f, 0.5f},
    {"EngineDefault44k", 44100, 5.0f, 0.6f},
    {"Full48k", 48000, 5.0f, 1.0f},
    {"Default96k", 96000, 5.0f, 0.5f},
};

INSTANTIATE_TEST_SUITE_P(Tremolo, TremoloCell, ::testing::ValuesIn(kCellCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Loudest over quietest gain once the cell has settled, at 5 Hz and 48 kHz.
double swing(float depth)
{
    ModuleTestHost tremolo(makeTremoloModule, 48000);
    tremolo.state<TremoloModule>().depth = depth;
    const auto gain = gainCurve(tremolo, 96000);
    const auto [low, high] = std::minmax_element(gain.begin() + 48000, gain.end());
    return double(*high) / double(*low);
}

TEST(TremoloModule, DeeperSettingsSwingFurther)
{
    const double none = swing(0.0f);
    const double quarter = swing(0.25f);
    const double half = swing(0.5f);
    const double full = swing(1.0f);
    EXPECT_NEAR(none, 1.0, 1e-6);
    EXPECT_GT(quarter, 1.1);
    EXPECT_GT(half, quarter + 0.3);
    EXPECT_GT(full, 4.0 * half);
}

TEST(TremoloModule, DepthZeroSettlesOnTheLitCellsGain)
{
    ModuleTestHost tremolo(makeTremoloModule, 48000);
    tremolo.state<TremoloModule>().depth = 0.0f;
    const auto gain = gainCurve(tremolo, 48000);
    // The lamp stays fully on: the cell settles near 300 ohms, 2700 / 3000 = 0.9 of the input.
    EXPECT_NEAR(gain.back(), 0.9f, 0.005f);
    for (std::size_t n = 24000; n < gain.size(); ++n)
        ASSERT_NEAR(gain[n], gain.back(), 1e-6f) << n;
}

TEST(TremoloModule, ClearedCellStartsDarkAndBrightens)
{
    ModuleTestHost tremolo(makeTremoloModule, 48000);
    tremolo.state<TremoloModule>().depth = 0.0f;
    const auto gain = gainCurve(tremolo, 480);
    // Dark: 1 Mohm against 2700 ohms.
    EXPECT_NEAR(gain[0], 2700.0f / 1002700.0f, 0.1f * 2700.0f / 1002700.0f);
    for (std::size_t n = 1; n < gain.size(); ++n)
        ASSERT_GT(gain[n], gain[n - 1]) << n;

    // A clear makes it dark again.
    tremolo.module->clearState(tremolo.module);
    const auto again = gainCurve(tremolo, 480);
    EXPECT_EQ(again, gain);
}

TEST(TremoloModule, DryWetBlendsTheInputWithTheTremolo)
{
    const auto input = testing::noise(48000, 41);
    auto render = [&input](float wetPercent) {
        ModuleTestHost tremolo(makeTremoloModule, 48000);
        auto& m = tremolo.state<TremoloModule>();
        m.depth = 0.8f;
        m.freq = 6.0f;
        m.wetDry = wetPercent;
        auto samples = input;
        tremolo.process(samples);
        return samples;
    };
    EXPECT_EQ(render(0.0f), input);

    const auto full = render(100.0f);
    const auto blend = render(25.0f);
    for (std::size_t n = 0; n < input.size(); ++n)
        ASSERT_NEAR(blend[n], 0.75f * input[n] + 0.25f * full[n], 1e-6f) << n;
}
// One instance run over two different channels gives each exactly what an instance of its own gives it, across
// blocks of odd lengths and a change of settings between blocks.
TEST(TremoloModule, PairRunEqualsAnInstancePerChannel)
{
    const auto left = testing::noise(30000, 41);
    const auto right = testing::noise(30000, 42);
    ModuleTestHost pair(makeTremoloModule, 48000), alone(makeTremoloModule, 48000), other(makeTremoloModule, 48000);
    auto pairLeft = left, pairRight = right, aloneLeft = left, otherRight = right;

    const std::size_t lengths[] = {1, 127, 4096, 3, 9000};
    std::size_t at = 0;
    for (std::size_t k = 0; at < left.size(); ++k)
    {
        const std::size_t n = std::min(lengths[k % 5], left.size() - at);
        if (k == 3)
            for (auto* host : {&pair, &alone, &other})
            {
                host->set("tremolo.depth", 0.9f);
                host->set("tremolo.freq", 11.0f);
                host->set("tremolo.wet_dry", 70.0f);
            }
        ASSERT_TRUE(processTremoloPair(pair.module, static_cast<std::int32_t>(n), pairLeft.data() + at,
                                       pairRight.data() + at));
        alone.process(aloneLeft, at, n);
        other.process(otherRight, at, n);
        at += n;
    }
    EXPECT_EQ(pairLeft, aloneLeft);
    EXPECT_EQ(pairRight, otherRight);
    EXPECT_NE(pairLeft, left) << "the tremolo never moved";
}

TEST(TremoloModule, PairRunRefusesAnotherModule)
{
    ModuleTestHost chorus(makeChorusModule, 48000);
    std::vector<float> left(64, 0.5f), right(64, 0.25f);
    EXPECT_FALSE(processTremoloPair(chorus.module, 64, left.data(), right.data()));
    EXPECT_FALSE(processTremoloPair(nullptr, 64, left.data(), right.data()));
    EXPECT_EQ(left, std::vector<float>(64, 0.5f));
    EXPECT_EQ(right, std::vector<float>(64, 0.25f));
}
} // namespace
} // namespace veltrane::fx
