#include "DriveTableChecks.h"
#include "EffectTestSignals.h"
#include "ModuleConformance.h"
#include "ModuleTestHost.h"

#include "effects/Ts9simClipTable.h"
#include "effects/Ts9simModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace veltrane::fx
{
namespace
{
using namespace testing;

// clearState leaves the resampler alone: its tail of the earlier signal plays out in the skipped samples, and at
// 44.1 kHz its fractional phase (the used instance has seen a part of a 147-sample period) carries over, so the
// stage is sampled a fraction of an internal sample off a fresh one's and the clipped edges move slightly (worst
// 0.004 at 44.1 kHz, 0.0002 at 192 kHz). At 96 kHz, with no resampling, clearState is exact (tested below).
const bool kConformanceRows = conformance::registerModuleRows({
    "ts9sim", "Tube Screamer", "Distortion", "", "", conformance::Channels::mono, /*hasActivate*/ false,
    /*hasLoadLayout*/ false,
    {
        {"ts9sim.drive", "Drive", "S", 0.5f, 0.0f, 1.0f, 0.01f},
        {"ts9sim.level", "Level", "S", -16.0f, -20.0f, 4.0f, 0.1f},
        {"ts9sim.tone", "Tone", "SL", 400.0f, 100.0f, 1000.0f, 1.03f},
    },
    {}, /*clearStateSkip*/ 64, /*clearStateTolerance*/ 1e-2f});

TEST(Ts9simClipTable, PassesItsFixedPointsAndFallsSmoothly)
{
    expectTable(kTs9simClipTable,
                {{0, 0.0f},
                 {1, -0.029699f},
                 {5, -0.153760f},
                 {10, -0.274434f},
                 {20, -0.335513f},
                 {50, -0.390704f},
                 {90, -0.456136f},
                 {99, -0.5012727f}},
                1e-6, false);
    EXPECT_LT(largestBend(kTs9simClipTable), 0.6);
}

TEST(Ts9simDiodes, SmallVoltagesPassAndLargeOnesClipToTheDiodeVoltage)
{
    // Near zero the table is straight in u = d / (d + 3): slope 101.97 x 0.029699 / 3 = 1.0095 in d.
    EXPECT_NEAR(ts9simDiodeVoltage(1e-3), 1.0095e-3, 2e-6);
    EXPECT_NEAR(ts9simDiodeVoltage(-1e-3), -1.0095e-3, 2e-6);
    EXPECT_DOUBLE_EQ(ts9simDiodeVoltage(0.0), 0.0);
    // Past u = 0.9709 (d = 100) the last point holds.
    EXPECT_NEAR(ts9simDiodeVoltage(150.0), 0.5012727, 1e-7);
    EXPECT_NEAR(ts9simDiodeVoltage(-1e6), -0.5012727, 1e-7);
    // Monotone through the knee.
    double previous = 0.0;
    for (double d = 0.01; d < 200.0; d *= 1.1)
    {
        const double v = ts9simDiodeVoltage(d);
        EXPECT_GE(v, previous) << d;
        previous = v;
    }
}

TEST(Ts9simRate, DriveZeroStillBoostsThroughTheFixedResistance)
{
    const Ts9simRate c = ts9simRateConstants(96000.0);
    EXPECT_NEAR(c.k * 55700.0, 502.6, 0.05);
    // The stage's high-frequency gain g / c: 11.85 at drive 0, where 1 + 55.7k / 4.7k would be 12.85 for an ideal
    // op-amp; the bilinear stage keeps its unity gain at DC.
    const double leg = 1.0 - c.m;
    EXPECT_NEAR(c.k * 55700.0 / leg, 11.85, 0.01);
}

// The whole module's small-signal response: gain stage, diodes in their linear region, tone low-pass and level.
double predictedGainDb(float drive, float tone, float levelDb, double frequency)
{
    const Ts9simRate c = ts9simRateConstants(96000.0);
    const double g = c.k * (500000.0 * drive + 55700.0);
    const double K = 1.0 / std::tan(c.piOverRate * tone);
    const std::complex<double> zi = std::polar(1.0, -2.0 * kPi * frequency / 96000.0);
    // For small d the diodes pass d / (d + 3) through the table's first, straight segment: slope 101.97 T1 / 3.
    const double slope = -101.97 * kTs9simClipTable[1] / 3.0;
    const std::complex<double> stage = c.n * ((1.0 + g) + (1.0 - g) * zi) / (1.0 + c.n * c.m * zi);
    const std::complex<double> clipped = 1.0 + slope * (stage - 1.0);
    const std::complex<double> toneResponse = (1.0 + zi) / ((1.0 + K) + (1.0 - K) * zi);
    return decibels(std::abs(clipped * toneResponse)) + levelDb;
}

struct SmallSignalCase
{
    float drive;
    float tone;
    float levelDb;
    double frequency;
    std::int32_t hostRate;
    double toleranceDb;
};

class Ts9simSmallSignal : public ::testing::TestWithParam<SmallSignalCase>
{
};

TEST_P(Ts9simSmallSignal, MatchesTheGainStageToneAndLevel)
{
    const auto p = GetParam();
    ModuleTestHost host(makeTs9simModule, p.hostRate);
    auto& m = host.state<Ts9simModule>();
    m.drive = p.drive;
    m.tone = p.tone;
    m.level = p.levelDb;
    // Small enough that the voltage across the diodes stays far below the table's first point.
    const double amplitude = 1e-6;
    const double rate = p.hostRate;
    auto samples = sine(static_cast<std::size_t>(rate), p.frequency, rate, amplitude);
    host.process(samples);
    const std::size_t window = static_cast<std::size_t>(rate / 10.0);
    const double measured = decibels(amplitudeAt(samples, samples.size() - window, window, p.frequency, rate) /
                                     amplitude);
    EXPECT_NEAR(measured, predictedGainDb(p.drive, p.tone, p.levelDb, p.frequency), p.toleranceDb);
}

INSTANTIATE_TEST_SUITE_P(
    DriveToneLevel, Ts9simSmallSignal,
    ::testing::Values(SmallSignalCase{0.0f, 1000.0f, 0.0f, 1000.0, 48000, 0.01},   // drive 0
                      SmallSignalCase{1.0f, 1000.0f, 0.0f, 1000.0, 48000, 0.01},   // full drive
                      SmallSignalCase{0.5f, 400.0f, -16.0f, 400.0, 44100, 0.01},   // at the tone corner
                      SmallSignalCase{0.5f, 100.0f, 4.0f, 3000.0, 96000, 0.01},    // well above a dark corner
                      SmallSignalCase{0.2f, 700.0f, -6.0f, 150.0, 192000, 0.01})); // near the stage's low corner

TEST(Ts9simLargeSignal, DiodesAddAtMostTheirClippedVoltageToTheInput)
{
    // Driven hard with the tone wide open and the level at 0 dB, the clipper gives x + 0.50127 sign(d): the output
    // never strays further than that from the input's range, however large the gain stage's own swing.
    ModuleTestHost host(makeTs9simModule, 96000);
    auto& m = host.state<Ts9simModule>();
    m.drive = 1.0f;
    m.tone = 1000.0f;
    m.level = 0.0f;
    auto out = sine(96000, 200.0, 96000.0, 0.2);
    host.process(out);
    const double largest = peak(out, 48000, 48000);
    EXPECT_GT(largest, 0.2 + 0.2);
    EXPECT_LT(largest, 0.2 + 0.5013 + 1e-3);
}

TEST(Ts9simHostRate, At96kHzTheModuleIsTheAlgorithmApplied)
{
    ModuleTestHost host(makeTs9simModule, 96000);
    Ts9simModule reference = host.state<Ts9simModule>(); // same variables, constants and cleared state
    auto input = sine(4096, 330.0, 96000.0, 0.3);
    auto viaModule = input;
    host.process(viaModule);
    std::vector<float> direct(input.size());
    ts9simProcessInternal(reference, static_cast<std::int32_t>(input.size()), input.data(), direct.data());
    EXPECT_EQ(viaModule, direct);
}

TEST(Ts9simClearState, OutputFadesInWithTheLevelGlide)
{
    ModuleTestHost host(makeTs9simModule, 48000);
    auto warm = sine(48000, 440.0, 48000.0, 0.1);
    host.process(warm);
    const double steady = peak(warm, 38000, 10000);

    host.module->clearState(host.module);
    auto again = sine(48000, 440.0, 48000.0, 0.1);
    host.process(again);
    // The glide's time constant is 1000 internal samples (10.4 ms): barely started after 1 ms, done after 50 ms.
    // The first host samples still carry the resampler's own tail, which clearState leaves alone.
    EXPECT_LT(peak(again, 30, 30), 0.15 * steady);
    EXPECT_GT(peak(again, 2400, 480), 0.97 * steady);
    EXPECT_LT(peak(again, 2400, 480), 1.01 * steady);
}
} // namespace
} // namespace veltrane::fx
