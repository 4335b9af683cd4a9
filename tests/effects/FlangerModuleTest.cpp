#include "effects/FlangerModule.h"

#include "EffectTestSignals.h"
#include "ModuleConformance.h"
#include "ModuleTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane::fx
{
namespace
{
using testing::ModuleTestHost;

const bool kConformanceRows = conformance::registerModuleRows({
    "flanger",
    "Flanger",
    "Modulation",
    "",
    "",
    conformance::Channels::stereo,
    /*hasActivate*/ false,
    /*hasLoadLayout*/ false,
    {
        {"flanger.depth", "Depth", "S", 1.0f, 0.0f, 1.0f, 0.01f},
        {"flanger.feedback gain", "Feedback", "S", 0.0f, 0.0f, 1.0f, 0.01f},
        {"flanger.flange delay offset", "Offset", "S", 1.0f, 0.0f, 20.0f, 0.01f},
        {"flanger.flange delay", "Delay", "S", 10.0f, 0.0f, 20.0f, 0.01f},
        {"flanger.invert", "Invert", "B", 0.0f, 0.0f, 1.0f, 1.0f, {{"linear", ""}, {"invert", ""}}},
        {"flanger.level", "Level", "S", 0.0f, -60.0f, 10.0f, 0.1f},
        {"flanger.lfobpm", "BPM", "S", 24.0f, 24.0f, 360.0f, 1.0f},
    }});


constexpr double kBpmToRadiansPerSecond = 0.10471976; // 2 pi / 60

class FlangerDepthZero : public ::testing::TestWithParam<float>
{
};

TEST_P(FlangerDepthZero, OutputIsHalfTheInputAtTheInputGain)
{
    const float levelDb = GetParam();
    ModuleTestHost flanger(makeFlangerModule, 44100);
    auto& m = flanger.state<FlangerModule>();
    m.depth = 0.0f;
    m.feedback = 0.95f;
    m.lfoBpm = 360.0f;
    m.level = levelDb;

    const auto inputLeft = testing::noise(8192, 5);
    const auto inputRight = testing::noise(8192, 6);
    auto left = inputLeft;
    auto right = inputRight;
    flanger.process(left, right);
    const double gain = 0.5 * std::pow(10.0, levelDb / 20.0);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NEAR(left[i], gain * inputLeft[i], 1e-6 * gain) << i;
        ASSERT_NEAR(right[i], gain * inputRight[i], 1e-6 * gain) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, FlangerDepthZero, ::testing::Values(-60.0f, 0.0f, 10.0f));

struct SweepCase
{
    const char* name;
    std::int32_t rate;
    float bpm;
    std::size_t impulseSpacing;
    std::size_t impulses;
    double toleranceSamples;
};

class FlangerSweep : public ::testing::TestWithParam<SweepCase>
{
};

// Delay in samples at output sample n: 1 ms offset plus a 10 ms sweep, limited to the longest tap.
double expectedDelay(const SweepCase& c, double n, bool right)
{
    const double angle = n * c.bpm * kBpmToRadiansPerSecond / c.rate;
    const double lfo = right ? std::cos(angle) : std::sin(angle);
    return std::min(c.rate * (0.001 + 0.005 * (1.0 + lfo)), static_cast<double>(kFlangerMaxTap));
}

TEST_P(FlangerSweep, EchoDelaySweepsBetweenOneAndElevenMilliseconds)
{
    const SweepCase& c = GetParam();
    ModuleTestHost flanger(makeFlangerModule, c.rate);
    auto& m = flanger.state<FlangerModule>();
    m.lfoBpm = c.bpm;

    const std::size_t length = c.impulseSpacing * c.impulses;
    std::vector<float> left(length, 0.0f), right(length, 0.0f);
    for (std::size_t p = 0; p < c.impulses; ++p)
        left[p * c.impulseSpacing] = right[p * c.impulseSpacing] = 1.0f;
    flanger.process(left, right);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& out = channel == 0 ? left : right;
        double shortest = 1e9, longest = 0.0;
        for (std::size_t p = 0; p < c.impulses; ++p)
        {
            const std::size_t t0 = p * c.impulseSpacing;
            // The dry half of the impulse; then the inverted, delayed half.
            ASSERT_NEAR(out[t0], 0.5f, 1e-6f);
            double sum = 0.0, weighted = 0.0;
            for (std::size_t t = t0 + 1; t < t0 + c.impulseSpacing; ++t)
            {
                sum += out[t];
                weighted += out[t] * static_cast<double>(t - t0);
            }
            ASSERT_LT(sum, -0.25) << "no echo after impulse " << p;
            const double measured = weighted / sum;
            double predicted = expectedDelay(c, static_cast<double>(t0), channel == 1);
            for (int iteration = 0; iteration < 40; ++iteration)
                predicted = expectedDelay(c, static_cast<double>(t0) + predicted, channel == 1);
            EXPECT_NEAR(measured, predicted, c.toleranceSamples) << "channel " << channel << ", impulse " << p;
            shortest = std::min(shortest, measured);
            longest = std::max(longest, measured);
        }
        // Over a whole sweep both ends are reached: 1 ms and 11 ms (or the longest tap).
        const double longestExpected = std::min(0.011 * c.rate, static_cast<double>(kFlangerMaxTap));
        EXPECT_NEAR(shortest, 0.001 * c.rate, 2.0 * c.toleranceSamples + 1.0) << "channel " << channel;
        EXPECT_NEAR(longest, longestExpected, 2.0 * c.toleranceSamples + 1.0) << "channel " << channel;
        EXPECT_LE(longest, kFlangerMaxTap + 1e-6);
    }
}

const SweepCase kSweepCases[] = {
    // The slowest setting: one sweep every 2.5 s.
    {"Slowest48k", 48000, 24.0f, 600, 201, 0.05},
    {"OnePerSecond44k", 44100, 60.0f, 600, 74, 0.1},
    {"Fastest48k", 48000, 360.0f, 560, 100, 0.3},
    // At 192 kHz the sweep's 2112 samples are cut to the longest tap of 2049.
    {"Limited192k", 192000, 24.0f, 2400, 201, 0.05},
};

INSTANTIATE_TEST_SUITE_P(Flanger, FlangerSweep, ::testing::ValuesIn(kSweepCases),
                         [](const auto& row) { return std::string(row.param.name); });

class FlangerFeedback : public ::testing::TestWithParam<float>
{
};

TEST_P(FlangerFeedback, EachRepeatIsTheFeedbackTimesThePrevious)
{
    const float feedback = GetParam();
    ModuleTestHost flanger(makeFlangerModule, 48000);
    auto& m = flanger.state<FlangerModule>();
    m.feedback = feedback;
    m.depth = 0.8f;

    // The sweep starts mid-way at 6 ms (288 samples) and barely moves over the first repeats.
    std::vector<float> left(2000, 0.0f), right(2000, 0.0f);
    left[0] = right[0] = 1.0f;
    flanger.process(left, right);

    auto repeat = [&left](std::size_t from, std::size_t to) {
        double sum = 0.0;
        for (std::size_t t = from; t < to; ++t)
            sum += left[t];
        return sum;
    };
    const double first = repeat(144, 432);
    const double second = repeat(432, 720);
    const double third = repeat(720, 1008);
    EXPECT_NEAR(first, -0.5 * 0.8, 0.01);
    EXPECT_NEAR(second / first, feedback, 0.02);
    EXPECT_NEAR(third / second, feedback, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Flanger, FlangerFeedback, ::testing::Values(0.5f, 0.95f));
} // namespace
} // namespace veltrane::fx
