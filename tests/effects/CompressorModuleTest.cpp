#include "EffectTestSignals.h"
#include "ModuleConformance.h"
#include "ModuleTestHost.h"

#include "effects/CompressorModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane::fx
{
namespace
{
using conformance::Channels;
using testing::ModuleTestHost;

const bool kConformanceRows = conformance::registerModuleRows({
    "compressor",
    "Compressor",
    "Guitar Effects",
    "",
    "",
    Channels::mono,
    /*hasActivate*/ false,
    /*hasLoadLayout*/ false,
    {
        {"compressor.attack", "Attack", "S", 0.002f, 0.0f, 1.0f, 0.001f},
        {"compressor.knee", "Knee", "S", 3.0f, 0.0f, 20.0f, 0.1f},
        {"compressor.ratio", "Ratio", "S", 2.0f, 1.0f, 20.0f, 0.1f},
        {"compressor.release", "Release", "S", 0.5f, 0.0f, 10.0f, 0.01f},
        {"compressor.threshold", "Threshold", "S", -20.0f, -96.0f, 10.0f, 0.1f},
        {"compressor.v1", "", "SOLN", 0.0f, 0.0f, 40.0f, 0.0f},
    },
});

constexpr int kRate = 48000;

double toDb(double x) { return 20.0 * std::log10(x); }
double fromDb(double db) { return std::pow(10.0, db / 20.0); }

double rmsDb(const std::vector<float>& s, std::size_t from)
{
    double sum = 0.0;
    for (std::size_t n = from; n < s.size(); ++n)
        sum += static_cast<double>(s[n]) * s[n];
    return 10.0 * std::log10(sum / static_cast<double>(s.size() - from));
}

// The settled gain for a steady level, worked out by hand from the curve: overshoot o = level - threshold + knee
// (not below 0), weight w = o / (knee + 0.001) clamped to 0..1, gain = o w (1 - r) / (1 + w (r - 1)).
struct CurveCase
{
    const char* name;
    float threshold, knee, ratio;
    double levelDb;
    double expectedGainDb;
};

const CurveCase kCurve[] = {
    {"BelowTheKnee", -20, 3, 4, -30, 0.0},
    {"AtTheKneeStart", -20, 3, 4, -23, 0.0},
    {"HalfwayIntoTheKnee", -20, 3, 4, -21.5, -0.899880},
    {"AtTheThreshold", -20, 3, 4, -20, -2.249813},
    {"WellAboveFullRatio", -20, 3, 4, -6, -12.75},
    {"HardKneeAtTheEnginesExtremes", -40, 0, 12, -10, -27.5},
    {"GentleRatioAtFullScale", 0, 3, 1.5, 0, -0.999778},
    {"RatioOneNeverCompresses", -40, 3, 1, 0, 0.0},
    {"WideKneeAboveIt", -20, 20, 2, -10, -15.0},
};

class CompressorCurve : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P(CompressorCurve, SteadyLevelSettlesToTheCurvesGain)
{
    const auto& row = GetParam();
    ModuleTestHost host(makeCompressorModule, kRate);
    host.variable("compressor.threshold") = row.threshold;
    host.variable("compressor.knee") = row.knee;
    host.variable("compressor.ratio") = row.ratio;

    // A positive DC level: the detector's 0.1 s time constant is settled to 1e-8 after 2 s.
    const float level = static_cast<float>(fromDb(row.levelDb));
    const auto out = host.processed(std::vector<float>(2 * kRate, level));
    EXPECT_NEAR(toDb(out.back() / level), row.expectedGainDb, 1e-4);

    // The meter holds the block's peak reduction.
    EXPECT_NEAR(host.variable("compressor.v1"), -row.expectedGainDb, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Levels, CompressorCurve, ::testing::ValuesIn(kCurve),
                         [](const auto& p) { return std::string(p.param.name); });

class CompressorRatioLaw : public ::testing::TestWithParam<float>
{
};

TEST_P(CompressorRatioLaw, AboveTheThresholdEachDecibelInGivesOneOverRatioOut)
{
    const float ratio = GetParam();
    double outDb[2];
    const double inDb[2] = {-6.0, -1.0};
    for (int i = 0; i < 2; ++i)
    {
        ModuleTestHost host(makeCompressorModule, kRate);
        host.variable("compressor.threshold") = -30.0f;
        host.variable("compressor.ratio") = ratio;
        const auto out = host.processed(testing::sine(3 * kRate, 1000.0, kRate, fromDb(inDb[i])));
        outDb[i] = rmsDb(out, 2 * kRate);
    }
    EXPECT_NEAR(outDb[1] - outDb[0], (inDb[1] - inDb[0]) / ratio, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Ratios, CompressorRatioLaw, ::testing::Values(1.5f, 2.0f, 4.0f, 12.0f, 20.0f));

TEST(Compressor, QuietSignalsAndRatioOnePassBitExact)
{
    {
        // Silence and -100 dB noise at the defaults: no overshoot, so the gain is exactly 0 dB.
        ModuleTestHost host(makeCompressorModule, kRate);
        const std::vector<float> silence(kRate, 0.0f);
        EXPECT_EQ(host.processed(silence), silence);
        const auto quiet = testing::noise(kRate, 1, 1e-5f);
        EXPECT_EQ(host.processed(quiet), quiet);
        EXPECT_EQ(host.variable("compressor.v1"), 0.0f);
    }
    {
        ModuleTestHost host(makeCompressorModule, kRate);
        host.variable("compressor.ratio") = 1.0f;
        host.variable("compressor.threshold") = -96.0f;
        const auto loud = testing::noise(kRate, 2, 1.0f);
        EXPECT_EQ(host.processed(loud), loud);
    }
}

TEST(Compressor, AttackOfZeroIsFlooredAtOneSample)
{
    const auto signal = testing::noise(kRate / 2, 3, 0.9f);
    auto runWithAttack = [&](float attack) {
        ModuleTestHost host(makeCompressorModule, kRate);
        host.variable("compressor.threshold") = -40.0f;
        host.variable("compressor.ratio") = 8.0f;
        host.variable("compressor.attack") = attack;
        return host.processed(signal);
    };
    const auto zero = runWithAttack(0.0f);
    for (float x : zero)
        ASSERT_TRUE(std::isfinite(x));
    EXPECT_EQ(zero, runWithAttack(1.0f / kRate));
    EXPECT_EQ(zero, runWithAttack(1e-9f));
    EXPECT_NE(zero, runWithAttack(10.0f / kRate));
}

// The envelope follows the 0.1 s level detector through the attack time while rising and the release time while
// falling. For a detector step, the two cascaded one-pole responses have closed forms:
// rising from 0 to A, E/A = 1 - (ta e^(-t/ta) - td e^(-t/td)) / (ta - td);
// falling from A to 0, E/A = (1 - K) e^(-t/tr) + K e^(-t/td) with K = td / (td - tr).
struct EnvelopeCase
{
    const char* name;
    bool rising;
    float attack, release;
    double seconds;
    double expectedFraction;
};

const EnvelopeCase kEnvelope[] = {
    {"RisesThroughTheAttackTime", true, 0.2f, 5.0f, 0.2, 0.399576},
    {"FallsThroughTheReleaseTime", false, 0.2f, 5.0f, 1.0, 0.835439},
};

class CompressorEnvelope : public ::testing::TestWithParam<EnvelopeCase>
{
};

TEST_P(CompressorEnvelope, FollowsTheDetectorWithTheRightTimeConstant)
{
    const auto& row = GetParam();
    ModuleTestHost host(makeCompressorModule, kRate);
    host.variable("compressor.attack") = row.attack;
    host.variable("compressor.release") = row.release;
    auto& state = moduleState<CompressorModule>(host.module);
    constexpr float kLevel = 0.5f;
    if (!row.rising)
    {
        host.processed(std::vector<float>(30 * kRate, kLevel)); // settle both stages at the level
        ASSERT_NEAR(state.envelope, kLevel, 1e-6);
    }
    const auto samples = static_cast<std::size_t>(row.seconds * kRate);
    host.processed(std::vector<float>(samples, row.rising ? kLevel : 0.0f));
    EXPECT_NEAR(state.envelope / kLevel, row.expectedFraction, row.expectedFraction * 5e-3);
}

INSTANTIATE_TEST_SUITE_P(Steps, CompressorEnvelope, ::testing::ValuesIn(kEnvelope),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Compressor, OutOfRangeRatioAndKneeFromAHostStayFinite)
{
    ModuleTestHost host(makeCompressorModule, kRate);
    host.variable("compressor.ratio") = 0.0f; // would make the curve's denominator 0 above the knee
    host.variable("compressor.knee") = -0.001f;
    host.variable("compressor.threshold") = -60.0f;
    const auto out = host.processed(testing::noise(kRate / 4, 4, 1.0f));
    for (float x : out)
        ASSERT_TRUE(std::isfinite(x));
    // Pulled back to ratio 1: nothing is compressed.
    EXPECT_EQ(out, testing::noise(kRate / 4, 4, 1.0f));
}
} // namespace
} // namespace veltrane::fx
