#include "DriveTableChecks.h"
#include "EffectTestSignals.h"
#include "ModuleConformance.h"
#include "ModuleTestHost.h"

#include "effects/BossDs1CircuitData.h"
#include "effects/BossDs1Module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane::fx
{
namespace
{
using namespace testing;

// clearState leaves the resampler alone: its tail of the earlier signal plays out in the skipped samples and enters
// the cleared stages, and at 44.1 kHz its fractional phase (the used instance has seen a part of a 147-sample
// period) carries over; the distortion's dense upper harmonics make both show (worst 0.14 at 44.1 and 48 kHz, 0.03
// at 192 kHz). At 96 kHz, with no resampling, clearState is exact (tested below), and the fade-in is tested from
// the glide.
const bool kConformanceRows = conformance::registerModuleRows({
    "bossds1", "DS1", "Distortion", "DS1", "DS1 simulation", conformance::Channels::mono, /*hasActivate*/ false,
    /*hasLoadLayout*/ false,
    {
        {"bossds1.Level", "Level", "S", 3.0f, -20.0f, 12.0f, 0.1f},
        {"bossds1.Tone", "Tone", "S", 0.7f, 0.0f, 1.0f, 0.01f},
        {"bossds1.drive", "Drive", "S", 0.5f, 0.0f, 1.0f, 0.01f},
    },
    {}, /*clearStateSkip*/ 64, /*clearStateTolerance*/ 0.25f});

TEST(BossDs1Tables, PassTheirFixedPointsAndAreSmoothAndMonotone)
{
    expectTable(kBossDs1GainDiodes,
                {{0, 0.0f}, {1, -0.0297095f}, {10, -0.30223f}, {20, -0.382617f}, {50, -0.440992f}, {99, -0.552156f}},
                1e-7, false);
    expectTable(kBossDs1OutputDiodesPositive,
                {{0, 0.00603015f}, {10, 0.126633f}, {20, 0.247236f}, {50, 0.608403f}, {99, 0.801341f}}, 1e-7, true);
    expectTable(kBossDs1OutputDiodesNegative,
                {{0, 0.00603015f}, {10, 0.126633f}, {20, 0.247236f}, {50, 0.590749f}, {99, 0.674682f}}, 1e-7, true);
    for (const float* table : {kBossDs1GainDiodes, kBossDs1OutputDiodesPositive, kBossDs1OutputDiodesNegative})
        EXPECT_LT(largestBend(table), 0.6);
}

TEST(BossDs1OutputDiodes, LimitNearPlus080AndMinus067)
{
    EXPECT_NEAR(bossDs1OutputDiodes(5.0), 0.801341, 1e-6);
    EXPECT_NEAR(bossDs1OutputDiodes(-5.0), -0.674682, 1e-6);
    EXPECT_NEAR(bossDs1OutputDiodes(0.977), 0.801341, 1e-3);
    // Below 0.5 both polarities pass alike with the curve's gain of 1.23.
    EXPECT_NEAR(bossDs1OutputDiodes(0.3), -bossDs1OutputDiodes(-0.3), 1e-5);
    EXPECT_NEAR(bossDs1OutputDiodes(0.3) - bossDs1OutputDiodes(0.2), 1.23 * 0.1, 0.002);
}

TEST(BossDs1OutputDiodes, TinySignalsKeepTheirSign)
{
    // The fixed points' first segment extended to zero would cross over at 0.0011; below the table's start the curve
    // runs from the origin instead, continuous with the first point.
    for (const double c : {1e-6, 1e-4, 5e-4, 0.001, 0.003, 0.0059})
    {
        EXPECT_GT(bossDs1OutputDiodes(c), 0.0) << c;
        EXPECT_LT(bossDs1OutputDiodes(-c), 0.0) << -c;
    }
    EXPECT_EQ(bossDs1OutputDiodes(0.0), 0.0);
    EXPECT_NEAR(bossDs1OutputDiodes(0.006 - 1e-9), bossDs1OutputDiodes(0.006), 1e-8);
    double previous = -1.0;
    for (double c = -1.2; c < 1.2; c += 1e-4)
    {
        EXPECT_GE(bossDs1OutputDiodes(c), previous) << c;
        previous = bossDs1OutputDiodes(c);
    }
}

struct DriveCase
{
    float drive;
    double settledDelta;
    double resistance;
};

class BossDs1Drive : public ::testing::TestWithParam<DriveCase>
{
};

TEST_P(BossDs1Drive, GlideSettlesAndSetsTheGainResistance)
{
    const auto p = GetParam();
    ModuleTestHost host(makeBossDs1Module, 96000);
    auto& m = host.state<BossDs1Module>();
    m.drive = p.drive;
    std::vector<float> samples(9600, 0.0f);
    host.process(samples);
    EXPECT_NEAR(m.state.delta, p.settledDelta, 1e-9);
    EXPECT_NEAR(bossDs1DriveResistance(m.state.delta), p.resistance, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Ends, BossDs1Drive,
                         ::testing::Values(DriveCase{0.0f, 0.0, 104700.0}, DriveCase{1.0f, 0.314, 73300.0},
                                           DriveCase{0.5f, 0.157, 89000.0}));

// Small-signal gain in dB through the whole chain (the diode curves are straight near zero).
double smallSignalGainDb(float drive, float tone, double frequency)
{
    ModuleTestHost host(makeBossDs1Module, 48000);
    auto& m = host.state<BossDs1Module>();
    m.drive = drive;
    m.tone = tone;
    const double amplitude = 1e-5;
    auto samples = sine(48000, frequency, 48000.0, amplitude);
    host.process(samples);
    return decibels(amplitudeAt(samples, 24000, 24000, frequency, 48000.0) / amplitude);
}

TEST(BossDs1SmallSignal, DriveRaisesTheGainByTheOpAmpsRange)
{
    // The Dist pot takes the op-amp from unity to 1 + 100k / 4.7k (26.6 dB) in the midband, and the gain stage's
    // own high-frequency gain from 1.96 to 2.79.
    const double gained = smallSignalGainDb(1.0f, 0.7f, 1000.0) - smallSignalGainDb(0.0f, 0.7f, 1000.0);
    EXPECT_NEAR(gained, 26.6 + 3.1, 2.0);
    EXPECT_GT(smallSignalGainDb(0.5f, 0.7f, 1000.0), smallSignalGainDb(0.25f, 0.7f, 1000.0));
}

TEST(BossDs1SmallSignal, ToneMovesFromDarkToBright)
{
    const double dark = smallSignalGainDb(0.5f, 0.0f, 3000.0) - smallSignalGainDb(0.5f, 0.0f, 300.0);
    const double bright = smallSignalGainDb(0.5f, 1.0f, 3000.0) - smallSignalGainDb(0.5f, 1.0f, 300.0);
    EXPECT_LT(dark, -10.0);
    EXPECT_GT(bright, 10.0);
}

TEST(BossDs1LargeSignal, OutputIsBoundedWhateverTheInput)
{
    // The output diodes cap the signal before the tone and output stages: a 20-fold louder input barely moves the
    // output's level.
    auto level = [](double amplitude) {
        ModuleTestHost host(makeBossDs1Module, 48000);
        auto samples = sine(48000, 200.0, 48000.0, amplitude);
        host.process(samples);
        return peak(samples, 24000, 24000);
    };
    const double loud = level(0.5);
    EXPECT_LT(decibels(level(10.0) / loud), 1.0);
    EXPECT_LT(loud, 1.0);
}

TEST(BossDs1ClearState, OutputFadesInWithTheLevelGlide)
{
    ModuleTestHost host(makeBossDs1Module, 96000);
    auto warm = sine(96000, 440.0, 96000.0, 0.1);
    host.process(warm);
    const double steady = peak(warm, 86000, 10000);
    host.module->clearState(host.module);
    auto again = sine(96000, 440.0, 96000.0, 0.1);
    host.process(again);
    // Time constant 143 internal samples: 0.7 % per sample at first, settled after a few milliseconds.
    for (std::size_t n = 0; n < 20; ++n)
        EXPECT_LE(std::fabs(again[n]), (1.0 - std::pow(0.993, static_cast<double>(n + 1))) * 1.5 * steady) << n;
    EXPECT_GT(peak(again, 2000, 2000), 0.97 * steady);
}

TEST(BossDs1HostRate, At96kHzTheModuleIsTheAlgorithmApplied)
{
    ModuleTestHost host(makeBossDs1Module, 96000);
    BossDs1Module reference = host.state<BossDs1Module>();
    const auto input = sine(8192, 330.0, 96000.0, 0.3);
    auto viaModule = input;
    host.process(viaModule);
    std::vector<float> direct(input.size());
    bossDs1ProcessInternal(reference, static_cast<std::int32_t>(input.size()), input.data(), direct.data());
    EXPECT_EQ(viaModule, direct);
}
} // namespace
} // namespace veltrane::fx
