#include "effects/ChorusModule.h"
#include "effects/ChorusSineTable.h"

#include "EffectTestSignals.h"
#include "ModuleConformance.h"
#include "ModuleTestHost.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace veltrane::fx
{
namespace
{
using testing::ModuleTestHost;

const bool kConformanceRows = conformance::registerModuleRows({
    "chorus",
    "Chorus",
    "Modulation",
    "",
    "",
    conformance::Channels::stereo,
    /*hasActivate*/ true,
    /*hasLoadLayout*/ false,
    {
        {"chorus.delay", "Delay", "S", 0.02f, 0.0f, 0.2f, 0.01f},
        {"chorus.depth", "Depth", "S", 0.02f, 0.0f, 1.0f, 0.01f},
        {"chorus.freq", "Freq", "S", 3.0f, 0.0f, 10.0f, 0.01f},
        {"chorus.level", "Level", "S", 0.5f, 0.0f, 1.0f, 0.01f},
    }});


constexpr double kTwoPi = 6.283185307179586;

TEST(ChorusLfo, TableIsOneSineCycleAndRightRunsAQuarterAhead)
{
    const float* table = chorusSineTable();
    for (int i : {0, 1, 4096, 16384, 30000, 49152, 65535})
        EXPECT_NEAR(table[i], std::sin(kTwoPi * i / 65536.0), 1e-6) << i;

    // The right LFO reads the table at phase + 0.25: at phase 0 the left is 0 and the right 1.
    EXPECT_NEAR(chorusLfoValue(table, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(chorusLfoValue(table, 0.25f), 1.0f, 1e-6f);
    EXPECT_NEAR(chorusLfoValue(table, 0.5f), 0.0f, 1e-6f);
    EXPECT_NEAR(chorusLfoValue(table, 0.75f), -1.0f, 1e-6f);
    EXPECT_NEAR(chorusLfoValue(table, 1.25f), 1.0f, 1e-6f);
    // Between entries the value is interpolated, not stepped.
    const float halfway = chorusLfoValue(table, 0.5f / 65536.0f);
    EXPECT_NEAR(halfway, 0.5f * table[1], 1e-9f);
}

TEST(ChorusLfo, TableIsFilledOnceWhileManyChorusesStartTogether)
{
    // Every chorus set up at the same moment on its own thread must hear the same, fully filled table.
    const auto input = testing::noise(4096, 11);
    auto render = [&input](std::vector<float>& left, std::vector<float>& right) {
        ModuleTestHost chorus(makeChorusModule, 48000);
        left = input;
        right = input;
        chorus.process(left, right);
    };

    constexpr int kThreads = 8;
    std::vector<std::vector<float>> lefts(kThreads), rights(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(render, std::ref(lefts[t]), std::ref(rights[t]));
    for (auto& thread : threads)
        thread.join();

    std::vector<float> referenceLeft, referenceRight;
    render(referenceLeft, referenceRight);
    for (int t = 0; t < kThreads; ++t)
    {
        EXPECT_EQ(lefts[t], referenceLeft) << "thread " << t;
        EXPECT_EQ(rights[t], referenceRight) << "thread " << t;
    }
}

TEST(ChorusModule, LevelZeroPassesTheInputExactly)
{
    ModuleTestHost chorus(makeChorusModule, 44100);
    auto& m = chorus.state<ChorusModule>();
    m.level = 0.0f;
    m.depth = 0.08f;
    m.freq = 7.0f;
    m.delay = 0.012f;

    const auto input = testing::noise(20000, 3);
    auto left = input;
    auto right = testing::noise(20000, 4);
    const auto rightInput = right;
    chorus.process(left, right);
    EXPECT_EQ(left, input);
    EXPECT_EQ(right, rightInput);
}

struct EchoCase
{
    const char* name;
    std::int32_t rate;
    float delay; // s
    float depth;
    float freq; // Hz
    std::size_t impulseSpacing;
    std::size_t impulses;
    bool staticDelay;    // no modulation: the echo keeps the level's gain exactly
    double toleranceSamples;
};

class ChorusEcho : public ::testing::TestWithParam<EchoCase>
{
};

// The LFO phase at every output sample, counted from the clear. The phase is a 32-bit accumulator, whose rounding
// makes it run up to about 0.1 % off the nominal rate; that is far below hearing but shows in sample positions.
std::vector<float> lfoPhases(const EchoCase& c, std::size_t length)
{
    const float increment = c.freq * (1.0f / static_cast<float>(c.rate));
    std::vector<float> phases(length);
    float phase = 0.0f;
    for (auto& value : phases)
    {
        phase += increment;
        phase -= std::floor(phase);
        value = phase;
    }
    return phases;
}

// The chorus's delay (in samples) at output sample n: half the rate times the delay, swung by depth times the LFO,
// and limited to the longest tap.
double expectedDelay(const EchoCase& c, const std::vector<float>& phases, double n, double quarterCycles)
{
    const auto index = std::min(static_cast<std::size_t>(n), phases.size() - 1);
    const double lfo = std::sin(kTwoPi * (phases[index] + quarterCycles));
    return std::min(0.5 * c.rate * c.delay * (1.0 + c.depth * lfo), static_cast<double>(kChorusMaxTap));
}

TEST_P(ChorusEcho, EchoSitsWhereTheLfoPutsTheDelay)
{
    const EchoCase& c = GetParam();
    ModuleTestHost chorus(makeChorusModule, c.rate);
    auto& m = chorus.state<ChorusModule>();
    m.delay = c.delay;
    m.depth = c.depth;
    m.freq = c.freq;
    m.level = 0.7f;

    // Silence first, so that the delay smoother has settled on its target.
    constexpr std::size_t kSettle = 20000;
    const std::size_t length = kSettle + c.impulseSpacing * c.impulses;
    std::vector<float> left(length, 0.0f), right(length, 0.0f);
    for (std::size_t p = 0; p < c.impulses; ++p)
        left[kSettle + p * c.impulseSpacing] = right[kSettle + p * c.impulseSpacing] = 1.0f;
    chorus.process(left, right);
    const auto phases = lfoPhases(c, length);

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& out = channel == 0 ? left : right;
        const double quarter = channel == 0 ? 0.0 : 0.25;
        for (std::size_t p = 0; p < c.impulses; ++p)
        {
            const std::size_t t0 = kSettle + p * c.impulseSpacing;
            double sum = 0.0, weighted = 0.0;
            for (std::size_t t = t0 + 1; t < t0 + c.impulseSpacing; ++t)
            {
                sum += out[t];
                weighted += out[t] * static_cast<double>(t - t0);
            }
            ASSERT_GT(sum, 0.1) << "no echo after impulse " << p;
            const double measured = weighted / sum;

            // The impulse is heard when the time since it equals the delay at that moment.
            double predicted = expectedDelay(c, phases, static_cast<double>(t0), quarter);
            for (int iteration = 0; iteration < 40; ++iteration)
                predicted = expectedDelay(c, phases, static_cast<double>(t0) + predicted, quarter);
            EXPECT_NEAR(measured, predicted, c.toleranceSamples) << "channel " << channel << ", impulse " << p;
            if (c.staticDelay)
            {
                EXPECT_NEAR(sum, 0.7, 1e-3) << "channel " << channel << ", impulse " << p;
            }
        }
    }
}

const EchoCase kEchoCases[] = {
    // Depth 0: a fixed delay of (fs / 2) x delay.
    {"Depth0Engine48k", 48000, 0.012f, 0.0f, 3.0f, 512, 20, true, 0.05},
    {"Depth0Long96k", 96000, 0.2f, 0.0f, 1.0f, 12000, 3, true, 0.1},
    // Frequency 0: the LFO stands at phase 0, left unswung and right at its longest.
    {"Frozen44k", 44100, 0.012f, 0.5f, 0.0f, 512, 10, true, 0.05},
    // Swept: the delay follows the sine between (1 - depth) and (1 + depth) times.
    {"Engine48k", 48000, 0.012f, 0.5f, 1.0f, 512, 190, false, 0.1},
    {"EngineMaxDepth44k", 44100, 0.012f, 0.08f, 3.0f, 512, 60, false, 0.1},
    {"Wide96k", 96000, 0.02f, 0.9f, 5.0f, 2048, 20, false, 0.5},
    // A host-written delay beyond the line is limited to the longest tap.
    {"LimitedTap96k", 96000, 2.0f, 0.0f, 1.0f, 70000, 1, true, 0.01},
};

INSTANTIATE_TEST_SUITE_P(Chorus, ChorusEcho, ::testing::ValuesIn(kEchoCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ChorusModule, DelayGlidesFromZeroAfterAClearWithATimeConstantOfAThousandSamples)
{
    // A ramp input makes the linearly interpolated echo read back its own delay: wet = slope x (n - delay).
    for (const std::int32_t rate : {44100, 96000})
    {
        ModuleTestHost chorus(makeChorusModule, rate);
        auto& m = chorus.state<ChorusModule>();
        m.depth = 0.0f;
        m.level = 0.5f;
        m.delay = 0.1f;
        auto warmLeft = testing::noise(20000, 5), warmRight = warmLeft;
        chorus.process(warmLeft, warmRight);
        chorus.clear();

        m.delay = 0.02f;
        constexpr std::size_t kLength = 6000;
        constexpr double kSlope = 1e-4;
        std::vector<float> ramp(kLength);
        for (std::size_t n = 0; n < kLength; ++n)
            ramp[n] = static_cast<float>(kSlope * static_cast<double>(n));
        auto left = ramp, right = ramp;
        chorus.process(left, right);

        const double target = 0.5 * rate * 0.02;
        double worst = 0.0;
        std::size_t reachedOneTimeConstant = 0;
        // While the delay is still longer than the time since the clear, the echo reads the cleared line before the
        // ramp; from sample 50 it reads the ramp at every rate here.
        for (std::size_t n = 50; n < kLength; ++n)
        {
            const double delay = static_cast<double>(n) - (static_cast<double>(left[n]) - ramp[n]) / (0.5 * kSlope);
            const double expected = target * (1.0 - std::pow(0.999, static_cast<double>(n + 1)));
            worst = std::max(worst, std::fabs(delay - expected));
            if (reachedOneTimeConstant == 0 && delay >= (1.0 - std::exp(-1.0)) * target)
                reachedOneTimeConstant = n;
            ASSERT_EQ(right[n], left[n]) << "depth 0 leaves both channels alike, sample " << n;
        }
        EXPECT_LT(worst, 0.1) << rate << " Hz, delay in samples";
        EXPECT_NEAR(static_cast<double>(reachedOneTimeConstant), 999.0, 3.0) << rate << " Hz";
    }
}

TEST(ChorusModule, TakesItsDelayMemoryAtActivationOnly)
{
    if (!veltrane::testing::allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";
    chorusSineTable(); // the process-wide table is not the instance's memory
    auto left = testing::noise(48000, 12), right = testing::noise(48000, 13);
    auto* module = makeChorusModule();
    ASSERT_NE(module, nullptr);
    const auto created = veltrane::testing::threadAllocationCounts();

    module->setSampleRate(48000, module);
    const ModuleRegistrar registrar{module, testing::storeDefault, testing::storeDefault, testing::storeDefault};
    module->registerVariables(registrar);
    module->clearState(module);
    EXPECT_EQ(veltrane::testing::threadAllocationCounts().allocations, created.allocations) << "before activation";

    ASSERT_EQ(module->activate(true, module), 0);
    const auto active = veltrane::testing::threadAllocationCounts();
    EXPECT_EQ(active.allocations - created.allocations, 2) << "one line per channel";

    module->clearState(module);
    module->processStereo(48000, left.data(), right.data(), left.data(), right.data(), module);
    ASSERT_EQ(module->activate(true, module), 0); // already active: nothing new
    EXPECT_EQ(veltrane::testing::threadAllocationCounts().allocations, active.allocations) << "after activation";

    module->deleteInstance(module);
    EXPECT_EQ(veltrane::testing::threadAllocationCounts().live(), created.live() - 1)
        << "the lines and the module are released";
}

TEST(ChorusModule, InactiveModulePassesTheDryAndClearsWithoutMemory)
{
    ModuleTestHost chorus(makeChorusModule, 48000);
    auto* module = chorus.module;
    ASSERT_EQ(module->activate(false, module), 0);
    EXPECT_EQ(chorus.state<ChorusModule>().lineLeft, nullptr);
    module->clearState(module);

    const auto input = testing::noise(256, 9);
    std::vector<float> left(256), right(256);
    module->processStereo(256, input.data(), input.data(), left.data(), right.data(), module);
    EXPECT_EQ(left, input);
    EXPECT_EQ(right, input);

    // Activating again brings the effect back from silence.
    ASSERT_EQ(module->activate(true, module), 0);
    module->processStereo(256, input.data(), input.data(), left.data(), right.data(), module);
    EXPECT_NE(left, input);
}
} // namespace
} // namespace veltrane::fx
