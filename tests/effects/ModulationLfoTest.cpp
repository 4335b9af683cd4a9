// The flanger's and the phaser's sweep LFO: its rate, and its size over sessions far longer than a test can play.

#include "effects/FlangerModule.h"
#include "effects/PhaserModule.h"
#include "effects/RotationLfo.h"

#include "EffectTestSignals.h"
#include "ModuleTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane::fx
{
namespace
{
using testing::ModuleTestHost;

constexpr double kTwoPi = 6.283185307179586;

struct RateCase
{
    const char* name;
    EffectModuleDescriptor* (*factory)();
    std::int32_t rate;
    float bpm;
};

RotationLfo& lfoOf(ModuleTestHost& host, EffectModuleDescriptor* (*factory)())
{
    if (factory == makeFlangerModule)
        return host.state<FlangerModule>().lfo;
    return host.state<PhaserModule>().lfo;
}

void setBpm(ModuleTestHost& host, EffectModuleDescriptor* (*factory)(), float bpm)
{
    if (factory == makeFlangerModule)
        host.state<FlangerModule>().lfoBpm = bpm;
    else
        host.state<PhaserModule>().lfoBpm = bpm;
}

class SweepRate : public ::testing::TestWithParam<RateCase>
{
};

class SweepStart : public ::testing::TestWithParam<EffectModuleDescriptor* (*)()>
{
};

TEST_P(SweepStart, LfoStartsAtZeroAndOneOnTheFirstSample)
{
    ModuleTestHost host(GetParam(), 48000);
    std::vector<float> left(1, 0.25f), right(1, -0.25f);
    host.process(left, right);
    const auto& lfo = lfoOf(host, GetParam());
    EXPECT_EQ(lfo.sine, 0.0);
    EXPECT_EQ(lfo.cosine, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Modulation, SweepStart, ::testing::Values(makeFlangerModule, makePhaserModule),
                         [](const auto& row) { return row.param == makeFlangerModule ? "Flanger" : "Phaser"; });

TEST_P(SweepRate, OneCycleTakesSixtySecondsOverTheBpm)
{
    const RateCase& c = GetParam();
    ModuleTestHost host(c.factory, c.rate);
    setBpm(host, c.factory, c.bpm);

    // Run in host-sized blocks and note where the sine part crosses zero upwards.
    const double period = 60.0 * c.rate / c.bpm;
    const auto total = static_cast<std::size_t>(3.2 * period);
    std::vector<float> left(256, 0.1f), right(256, 0.1f);
    std::vector<double> crossings;
    double previous = 0.0;
    std::size_t done = 0;
    while (done < total)
    {
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            host.module->processStereo(1, &left[i], &right[i], &left[i], &right[i], host.module);
            const double now = lfoOf(host, c.factory).sine;
            if (done > 0 && previous < 0.0 && now >= 0.0)
                crossings.push_back(static_cast<double>(done) - now / (now - previous));
            previous = now;
            ++done;
        }
    }
    ASSERT_EQ(crossings.size(), 3u);
    EXPECT_NEAR(crossings[1] - crossings[0], period, 0.01);
    EXPECT_NEAR(crossings[2] - crossings[1], period, 0.01);
    // The sweep started at the impulse: the first upward crossing ends the first cycle.
    EXPECT_NEAR(crossings[0], period, 0.01);
}

const RateCase kRateCases[] = {
    {"FlangerSlowest48k", makeFlangerModule, 48000, 24.0f},
    {"FlangerFastest44k", makeFlangerModule, 44100, 360.0f},
    {"FlangerOneHertz96k", makeFlangerModule, 96000, 60.0f},
    {"PhaserSlowest48k", makePhaserModule, 48000, 24.0f},
    {"PhaserDefault44k", makePhaserModule, 44100, 30.0f},
    {"PhaserFastest192k", makePhaserModule, 192000, 360.0f},
};

INSTANTIATE_TEST_SUITE_P(Modulation, SweepRate, ::testing::ValuesIn(kRateCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(SweepLfo, KeepsItsSizeAndPhaseOverAnHourOfSamples)
{
    // One hour at 48 kHz and one cycle per second, stepped sample by sample as the modules step it. A 32-bit pair
    // ends this hour about four times too large.
    constexpr double kRate = 48000.0;
    constexpr long long kSamples = 3600LL * 48000LL;
    const double theta = 60.0 * 0.10471976 / kRate;
    const RotationStep step = rotationStep(theta);
    RotationLfo lfo;
    for (long long n = 0; n < kSamples; ++n)
        advanceLfo(lfo, step);

    EXPECT_NEAR(std::hypot(lfo.sine, lfo.cosine), 1.0, 1e-8);
    const double expectedAngle = std::fmod(static_cast<double>(kSamples - 1) * theta, kTwoPi);
    EXPECT_NEAR(lfo.sine, std::sin(expectedAngle), 1e-6);
    EXPECT_NEAR(lfo.cosine, std::cos(expectedAngle), 1e-6);
}

TEST(PhaserModule, ADriftedSweepIsBackOnSizeByTheNextBlock)
{
    // Advance the phaser as if it had run for a day at 192 kHz and its LFO had drifted to four times its size; the
    // next block must sound exactly like a phaser whose LFO stands at the same phase with its true size.
    constexpr std::int32_t kRate = 192000;
    const double theta = 360.0 * static_cast<double>(0.10471976f / static_cast<float>(kRate));
    const double angle = std::fmod(24.0 * 3600.0 * kRate * theta, kTwoPi);

    ModuleTestHost drifted(makePhaserModule, kRate);
    ModuleTestHost exact(makePhaserModule, kRate);
    for (ModuleTestHost* host : {&drifted, &exact})
    {
        auto& m = host->state<PhaserModule>();
        m.lfoBpm = 360.0f;
        m.feedback = 0.4f;
        m.depth = 0.6f;
    }
    drifted.state<PhaserModule>().lfo = {4.0 * std::sin(angle), 4.0 * std::cos(angle), true};
    exact.state<PhaserModule>().lfo = {std::sin(angle), std::cos(angle), true};

    const auto input = testing::noise(4096, 21);
    auto leftA = input, rightA = input, leftB = input, rightB = input;
    drifted.process(leftA, rightA);
    exact.process(leftB, rightB);
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_NEAR(leftA[i], leftB[i], 1e-6f) << i;
        ASSERT_NEAR(rightA[i], rightB[i], 1e-6f) << i;
    }
    const auto& lfo = drifted.state<PhaserModule>().lfo;
    EXPECT_NEAR(std::hypot(lfo.sine, lfo.cosine), 1.0, 1e-12);
}
} // namespace
} // namespace veltrane::fx
