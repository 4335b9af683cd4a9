#include "DriveTableChecks.h"
#include "EffectTestSignals.h"
#include "ModuleConformance.h"
#include "ModuleTestHost.h"

#include "effects/FuzzFaceCircuitData.h"
#include "effects/FuzzFaceModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace veltrane::fx
{
namespace
{
using namespace testing;

// clearState leaves the clipper's resampler alone: its tail of the earlier signal plays out in the skipped samples,
// and at 44.1 kHz its fractional phase (the used instance has seen a part of a 147-sample period) carries over, so
// the squared-off edges move slightly (worst 0.009 at 44.1 kHz, 0.0002 at 192 kHz). At 96 kHz, with no resampling,
// clearState is exact (tested below).
const bool kConformanceRows = conformance::registerModuleRows({
    "fuzzfacegt", "Fuzz Face Mod", "Fuzz", "FF Mod", "Fuzz Face simulation", conformance::Channels::mono,
    /*hasActivate*/ false, /*hasLoadLayout*/ false,
    {
        {"fuzzfacegt.Level", "Level", "S", 0.5f, 0.0f, 1.0f, 0.01f},
        {"fuzzfacegt.Drive", "Drive", "S", 0.5f, 0.0f, 1.0f, 0.01f},
        {"fuzzfacegt.Fuzz", "Fuzz", "S", 0.5f, 0.0f, 1.0f, 0.01f},
        {"fuzzfacegt.Input", "Input", "S", 0.5f, 0.0f, 1.0f, 0.01f},
    },
    {}, /*clearStateSkip*/ 64, /*clearStateTolerance*/ 2e-2f});

TEST(FuzzFaceClipTables, PassTheirFixedPointsAndRiseSmoothly)
{
    expectTable(kFuzzFaceClipPositive,
                {{0, 0.00548196f},
                 {1, 0.0164459f},
                 {10, 0.115121f},
                 {20, 0.22476f},
                 {50, 0.553584f},
                 {97, 0.793151f},
                 {99, 0.795235f}},
                1e-7, true);
    expectTable(kFuzzFaceClipNegative,
                {{0, 0.00548196f},
                 {1, 0.0164459f},
                 {10, 0.115121f},
                 {20, 0.224638f},
                 {50, 0.315499f},
                 {97, 0.329101f},
                 {99, 0.329446f}},
                1e-7, true);
    EXPECT_LT(largestBend(kFuzzFaceClipPositive), 0.6);
    EXPECT_LT(largestBend(kFuzzFaceClipNegative), 0.6);
}

TEST(FuzzFaceClipper, InvertsAndSaturatesAsymmetrically)
{
    EXPECT_NEAR(fuzzFaceClip(1e4), -0.795235, 1e-6);
    EXPECT_NEAR(fuzzFaceClip(-1e4), 0.329446, 1e-6);
    EXPECT_EQ(fuzzFaceClip(0.0), 0.0);
    // Small inputs: straight in u = x / (x + 3) with slope 1.118, so about 0.36 x, inverted; both polarities
    // alike until the negative side's earlier knee.
    EXPECT_NEAR(fuzzFaceClip(0.05) / 0.05, -0.364, 0.005);
    EXPECT_NEAR(fuzzFaceClip(-0.05), -fuzzFaceClip(0.05), 1e-6);
    // Strictly monotone up to the last point (x = 121), then held.
    double previous = 0.0;
    double previousNegative = 0.0;
    for (double x = 0.01; x < 120.0; x *= 1.2)
    {
        EXPECT_LT(fuzzFaceClip(x), previous) << x;
        EXPECT_GT(fuzzFaceClip(-x), previousNegative) << -x;
        previous = fuzzFaceClip(x);
        previousNegative = fuzzFaceClip(-x);
    }
    EXPECT_EQ(fuzzFaceClip(200.0), fuzzFaceClip(2e6));
}

// The filter at the host rate against the analog circuit it comes from.
std::complex<double> analogResponse(double f, double r, double i, double frequency)
{
    const std::complex<double> s(0.0, 2.0 * kPi * frequency);
    const double mono[kFuzzFaceMonomials] = {1, f, f * f, r, r * f, r * f * f, i, i * f, i * f * f, i * r, i * r * f,
                                             i * r * f * f};
    std::complex<double> num = 0.0;
    std::complex<double> den = 0.0;
    std::complex<double> power = 1.0;
    for (int j = 0; j < 4; ++j)
    {
        double n = 0.0;
        double d = 0.0;
        for (int k = 0; k < kFuzzFaceMonomials; ++k)
        {
            n += kFuzzFaceNumerator[j][k] * mono[k];
            d += kFuzzFaceDenominator[j][k] * mono[k];
        }
        num += n * power;
        den += d * power;
        power *= s;
    }
    return num / den;
}

std::complex<double> digitalResponse(const FuzzFaceModule& m, double f, double r, double i, double frequency,
                                     double rate)
{
    double a[4];
    double b[4];
    fuzzFaceCoefficients(m, f, r, i, a, b);
    const std::complex<double> zi = std::polar(1.0, -2.0 * kPi * frequency / rate);
    std::complex<double> num = 0.0;
    std::complex<double> den = 0.0;
    std::complex<double> power = 1.0;
    for (int k = 0; k < 4; ++k)
    {
        num += b[k] * power;
        den += a[k] * power;
        power *= zi;
    }
    return num / den;
}

struct ResponseCase
{
    double fuzz; // glide values, as 1 - Fuzz, 1 - Drive, Input
    double drive;
    double input;
    double frequency;
};

class FuzzFaceResponse : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P(FuzzFaceResponse, IsTheCircuitsAtEveryHostRate)
{
    const auto p = GetParam();
    const double analog = decibels(std::abs(analogResponse(p.fuzz, p.drive, p.input, p.frequency)));
    for (const std::int32_t rate : {44100, 48000, 96000, 192000})
    {
        ModuleTestHost host(makeFuzzFaceModule, rate);
        const auto& m = host.state<FuzzFaceModule>();
        const double digital = decibels(std::abs(digitalResponse(m, p.fuzz, p.drive, p.input, p.frequency, rate)));
        // The bilinear transform's frequency warping stays below 0.1 dB up to 5 kHz on this flat a response.
        EXPECT_NEAR(digital, analog, 0.1) << rate << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, FuzzFaceResponse,
                         ::testing::Values(ResponseCase{0.5, 0.5, 0.5, 1000.0}, ResponseCase{0.0, 0.0, 1.0, 100.0},
                                           ResponseCase{1.0, 1.0, 0.0, 5000.0}, ResponseCase{0.2, 0.7, 0.5, 40.0},
                                           ResponseCase{0.9, 0.1, 0.3, 300.0}));

TEST(FuzzFaceResponse, FuzzAndDriveRaiseTheGain)
{
    // Midband gain of the circuit grows with both controls (f = 1 - Fuzz, r = 1 - Drive).
    const auto gain = [](double f, double r) { return std::abs(analogResponse(f, r, 0.5, 1000.0)); };
    EXPECT_GT(decibels(gain(0.0, 0.5) / gain(1.0, 0.5)), 15.0);
    EXPECT_GT(decibels(gain(0.5, 0.0) / gain(0.5, 1.0)), 6.0);
    EXPECT_GT(gain(0.5, 0.5), gain(0.6, 0.5));
    EXPECT_GT(gain(0.5, 0.5), gain(0.5, 0.6));
}

TEST(FuzzFaceModule, LargeSignalSitsAtTheCollectorLimitsInverted)
{
    ModuleTestHost host(makeFuzzFaceModule, 48000);
    auto& m = host.state<FuzzFaceModule>();
    m.level = 1.0f;
    m.fuzz = 1.0f;
    auto out = sine(48000 * 2, 110.0, 48000.0, 0.5);
    const auto in = out;
    host.process(out);
    std::vector<float> settled(out.begin() + 48000, out.end());
    std::sort(settled.begin(), settled.end());
    // Squared off: most of the time at one limit or the other.
    EXPECT_NEAR(settled[settled.size() / 10], -0.795, 0.01);
    EXPECT_NEAR(settled[settled.size() * 9 / 10], 0.329, 0.01);
    // Inverted: positive input half-waves come out negative.
    double correlation = 0.0;
    for (std::size_t n = 48000; n < out.size(); ++n)
        correlation += static_cast<double>(in[n]) * out[n];
    EXPECT_LT(correlation, 0.0);
}

TEST(FuzzFaceModule, LevelGlidesToSilenceAndToUnity)
{
    ModuleTestHost host(makeFuzzFaceModule, 48000);
    auto& m = host.state<FuzzFaceModule>();
    m.level = 1.0f;
    auto first = sine(48000, 220.0, 48000.0, 0.5);
    host.process(first);
    const double loud = peak(first, 38000, 10000);
    EXPECT_NEAR(loud, 0.795, 0.1); // unity after the clipper

    m.level = 0.0f;
    auto second = sine(12000, 220.0, 48000.0, 0.5);
    host.process(second);
    EXPECT_GT(peak(second, 0, 200), 0.8 * loud); // a glide, not a jump
    EXPECT_LT(peak(second, 10000, 2000), 2e-4 * loud);
}

TEST(FuzzFaceModule, ClearStateFadesInOverAboutAThousandSamples)
{
    ModuleTestHost host(makeFuzzFaceModule, 48000);
    auto warm = sine(48000, 220.0, 48000.0, 0.5);
    host.process(warm);
    const double steady = peak(warm, 38000, 10000);
    host.module->clearState(host.module);
    auto again = sine(48000, 220.0, 48000.0, 0.5);
    host.process(again);
    EXPECT_LT(peak(again, 30, 30), 0.07 * steady);
    EXPECT_NEAR(peak(again, 900, 300), (1.0 - std::exp(-1.0)) * steady, 0.1 * steady);
    EXPECT_GT(peak(again, 6000, 1000), 0.99 * steady);
}

TEST(FuzzFaceModule, FuzzSweepMovesSmoothly)
{
    // From Fuzz 0 to Fuzz 1 in one step of the variable: the glide spreads the change over a few milliseconds, so
    // the sound swells without overshoot and no sample-to-sample jump stands out against the settled sound's own.
    ModuleTestHost host(makeFuzzFaceModule, 48000);
    auto& m = host.state<FuzzFaceModule>();
    m.fuzz = 0.0f;
    m.level = 1.0f;
    auto before = sine(48000, 110.0, 48000.0, 0.002);
    host.process(before);
    m.fuzz = 1.0f;
    auto after = sine(48000, 110.0, 48000.0, 0.002);
    host.process(after);
    auto largestStep = [](const std::vector<float>& x, std::size_t from, std::size_t to) {
        double worst = 0.0;
        for (std::size_t n = from + 1; n < to; ++n)
            worst = std::max(worst, std::fabs(static_cast<double>(x[n]) - x[n - 1]));
        return worst;
    };
    const double settled = largestStep(after, 24000, 48000);
    EXPECT_GT(peak(after, 24000, 24000), 4.0 * peak(before, 24000, 24000)); // the fuzz did take effect
    EXPECT_LE(largestStep(after, 0, 24000), 2.0 * settled);
    const double settledPeak = peak(after, 24000, 24000);
    for (std::size_t from = 0; from < 4800; from += 240)
        EXPECT_LE(peak(after, from, 240), 1.05 * settledPeak) << "window at " << from;
}

TEST(FuzzFaceModule, StaysBoundedAtAHostRateTheResamplerRefuses)
{
    // 11025 Hz has no converters to 96000 Hz; the clipper then works at the host rate instead of being skipped.
    const auto settledPeak = [](std::int32_t rate) {
        ModuleTestHost host(makeFuzzFaceModule, rate);
        auto out = sine(static_cast<std::size_t>(rate), 220.0, rate, 0.3);
        host.process(out);
        return peak(out, out.size() / 2, out.size() / 2);
    };
    const double reference = settledPeak(44100);
    const double refused = settledPeak(11025);
    EXPECT_LE(refused, 0.5 * 0.7953); // Level 0.5 times the clipper's positive limit
    EXPECT_NEAR(refused, reference, 0.1 * reference) << "44.1 kHz peak " << reference;
}

TEST(FuzzFaceModule, At96kHzTheModuleIsTheAlgorithmApplied)
{
    ModuleTestHost host(makeFuzzFaceModule, 96000);
    FuzzFaceModule reference = host.state<FuzzFaceModule>();
    const auto input = sine(8192, 330.0, 96000.0, 0.3);
    auto viaModule = input;
    host.process(viaModule);

    std::vector<float> direct(input.size());
    fuzzFaceFilter(reference, static_cast<std::int32_t>(input.size()), input.data(), direct.data());
    double level = 0.0;
    for (auto& sample : direct)
    {
        const auto clipped = static_cast<float>(fuzzFaceClip(sample));
        level = 0.999 * level + 0.001 * 0.5;
        sample = static_cast<float>(level * clipped);
    }
    EXPECT_EQ(viaModule, direct);
}
} // namespace
} // namespace veltrane::fx
