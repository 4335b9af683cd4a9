#include "effects/DidestModule.h"

#include "EffectTestSignals.h"
#include "ModuleConformance.h"
#include "LongSessionCases.h"
#include "ModuleTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace veltrane::fx
{
namespace
{
using testing::ModuleTestHost;

const bool kConformanceRows = conformance::registerModuleRows({
    "didest",
    "Digital Stereo Delay",
    "Echo / Delay",
    "Digi Delay S",
    "Digital Delay Stereo Version",
    conformance::Channels::stereo,
    /*hasActivate*/ true,
    /*hasLoadLayout*/ false,
    {
        {"didest.Freeze", "Freeze", "B", 0.0f, 0.0f, 1.0f, 1.0f},
        {"didest.bpm", "BPM", "S", 120.0f, 24.0f, 360.0f, 1.0f},
        {"didest.feedback", "Feedback", "S", 50.0f, 1.0f, 100.0f, 1.0f},
        {"didest.gain", "Gain", "S", 100.0f, 0.0f, 120.0f, 1.0f},
        {"didest.highpass", "Hipass", "S", 120.0f, 20.0f, 20000.0f, 1.0f},
        {"didest.howpass", "Lopass", "S", 12000.0f, 20.0f, 20000.0f, 1.0f},
        {"didest.level", "Level", "S", 50.0f, 1.0f, 100.0f, 1.0f},
        {"didest.mode", "Mode", "S", 0.0f, 0.0f, 3.0f, 1.0f, {{"plain", ""}, {"presence", ""}, {"tape", ""}, {"tape2", ""}}},
        {"didest.notes",
         "Notes",
         "S",
         4.0f,
         0.0f,
         17.0f,
         1.0f,
         {{"Dotted 1/2 note", ""},   {"1/2 note", ""},   {"1/2 note triplets", ""},  {" Dotted 1/4 note", ""},
          {"1/4 note", ""},          {"1/4 note triplets", ""}, {"Dotted 1/8 note", ""},    {"1/8 note", ""},
          {"1/8 note triplets", ""}, {" Dotted 1/16 note", ""}, {"1/16 note", ""},         {"1/16 note triplets", ""},
          {"Dotted 1/32 note", ""},  {"1/32 note", ""},         {"1/32 note triplets", ""}, {" Dotted 1/64 note", ""},
          {"1/64 note", ""},         {"1/64 note triplets", ""}}},
    }});

constexpr double kPi = 3.14159265358979323846;

// A crossfade lasts a tenth of a second; this lets the first one (from tap 0 to the target) finish.
std::size_t settleSamples(int rate)
{
    return static_cast<std::size_t>(rate) * 15 / 100;
}

float maxAbsExcept(const std::vector<float>& samples, std::initializer_list<std::size_t> skip)
{
    float largest = 0.0f;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::find(skip.begin(), skip.end(), i) == skip.end())
            largest = std::max(largest, std::abs(samples[i]));
    return largest;
}

// ---------------------------------------------------------------------------------------------------------------
// Delay time: one beat of the tempo, in whole samples, capped at the longest usable delay.

struct DelayTimeCase
{
    int rate;
    float bpm;
    std::size_t expectedDelay;
};

std::ostream& operator<<(std::ostream& out, const DelayTimeCase& c)
{
    return out << c.bpm << " bpm at " << c.rate << " Hz";
}

class DidestDelayTime : public ::testing::TestWithParam<DelayTimeCase>
{
};

TEST_P(DidestDelayTime, FirstEchoOfEachChannelArrivesOneBeatLaterAtTheLevel)
{
    const auto& c = GetParam();
    ModuleTestHost host(makeDidestModule, c.rate);
    host.set("didest.bpm", c.bpm);
    host.set("didest.level", 50.0f);
    host.runSilence(settleSamples(c.rate));

    const std::size_t rightAt = 7;
    std::vector<float> left(c.expectedDelay + 64, 0.0f), right(left.size(), 0.0f);
    left[0] = 1.0f;
    right[rightAt] = 0.5f;
    host.process(left, right);

    EXPECT_FLOAT_EQ(left[0], 1.0f);
    EXPECT_NEAR(left[c.expectedDelay], 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(right[rightAt], 0.5f);
    EXPECT_NEAR(right[rightAt + c.expectedDelay], 0.25f, 1e-6f);
    // Nothing else: no early or late copy, and no crosstalk between the channels.
    EXPECT_LT(maxAbsExcept(left, {0, c.expectedDelay}), 1e-9f);
    EXPECT_LT(maxAbsExcept(right, {rightAt, rightAt + c.expectedDelay}), 1e-9f);
}

INSTANTIATE_TEST_SUITE_P(Tempos, DidestDelayTime,
                         ::testing::Values(DelayTimeCase{48000, 120.0f, 24000},   // half a second
                                           DelayTimeCase{44100, 97.0f, 27278},    // fraction truncated
                                           DelayTimeCase{48000, 24.0f, 120000},   // slowest tempo: 2.5 s
                                           DelayTimeCase{88200, 360.0f, 14700},   // fastest tempo
                                           DelayTimeCase{96000, 100.0f, 57600},
                                           DelayTimeCase{192000, 24.0f, 480000},  // still below the cap
                                           DelayTimeCase{192000, 21.0f, 524288})); // capped

// ---------------------------------------------------------------------------------------------------------------
// Feedback: the first echo is the level; every further repeat is level x feedback through the two filters.

struct DecayCase
{
    float level;    // percent
    float feedback; // percent
    double burstHz;
    float highpass;
    float lowpass;
    int echoes; // repeats measured
    double toleranceDb;
};

std::ostream& operator<<(std::ostream& out, const DecayCase& c)
{
    return out << "level " << c.level << " %, feedback " << c.feedback << " %, " << c.burstHz << " Hz burst, filters "
               << c.highpass << ".." << c.lowpass << " Hz";
}

class DidestFeedbackDecay : public ::testing::TestWithParam<DecayCase>
{
};

// Magnitude squared of the bilinear Butterworth sections at f.
double butterworthPower(double f, double corner, double rate, bool lowPass)
{
    const double ratio = std::tan(kPi * f / rate) / std::tan(kPi * corner / rate);
    return 1.0 / (1.0 + std::pow(lowPass ? ratio : 1.0 / ratio, 4.0));
}

TEST_P(DidestFeedbackDecay, RepeatsFallByLevelTimesFeedbackThroughTheFilters)
{
    const auto& c = GetParam();
    const int rate = 48000;
    const std::size_t delay = 24000; // 120 bpm
    const std::size_t burst = rate / 10;
    ModuleTestHost host(makeDidestModule, rate);
    host.set("didest.level", c.level);
    host.set("didest.feedback", c.feedback);
    host.set("didest.highpass", c.highpass);
    host.set("didest.howpass", c.lowpass);
    host.runSilence(settleSamples(rate));

    std::vector<float> left(delay * static_cast<std::size_t>(c.echoes + 1), 0.0f), right(left.size(), 0.0f);
    for (std::size_t i = 0; i < burst; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / burst);
        left[i] = static_cast<float>(window * std::sin(2.0 * kPi * c.burstHz * static_cast<double>(i) / rate));
    }
    const double burstEnergy = testing::energy(left, 0, burst);
    host.process(left, right);

    const double level = c.level / 100.0;
    const double loop = c.feedback / 100.0 * level;
    const double filters = butterworthPower(c.burstHz, c.highpass, rate, false)
                           * butterworthPower(c.burstHz, c.lowpass, rate, true);
    double previous = burstEnergy;
    for (int k = 1; k <= c.echoes; ++k)
    {
        const std::size_t start = delay * static_cast<std::size_t>(k) - 200;
        const double echo = testing::energy(left, start, start + burst + 4000);
        const double expected = k == 1 ? level * level : loop * loop * filters;
        EXPECT_NEAR(10.0 * std::log10(echo / previous), 10.0 * std::log10(expected), c.toleranceDb)
            << "repeat " << k;
        previous = echo;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DidestFeedbackDecay,
    ::testing::Values(DecayCase{50.0f, 50.0f, 1000.0, 120.0f, 12000.0f, 4, 0.05},
                      DecayCase{100.0f, 90.0f, 1000.0, 120.0f, 12000.0f, 5, 0.05},
                      DecayCase{100.0f, 99.0f, 1000.0, 120.0f, 12000.0f, 5, 0.05},
                      // 40 dB down, then 80 dB per repeat: gone within a few repeats.
                      DecayCase{1.0f, 1.0f, 1000.0, 120.0f, 12000.0f, 3, 0.1},
                      // Bright repeats lose the low-pass each time round, dark ones the high-pass.
                      DecayCase{100.0f, 80.0f, 8000.0, 120.0f, 2000.0f, 3, 0.5},
                      DecayCase{100.0f, 80.0f, 250.0, 1000.0f, 12000.0f, 3, 0.5}));

// ---------------------------------------------------------------------------------------------------------------
// Crossfades between the two taps.

TEST(DidestCrossfade, AfterActivationTheEchoFadesFromTheUndelayedLineToTheBeat)
{
    const int rate = 48000;
    ModuleTestHost host(makeDidestModule, rate);
    host.set("didest.level", 50.0f);
    const float step = 10.0f / static_cast<float>(rate);

    std::vector<float> left(24000 + 16, 0.0f), right(left.size(), 0.0f);
    left[0] = 1.0f;
    host.process(left, right);

    // First sample: almost all of the current input through tap 0, scaled by the level.
    EXPECT_NEAR(left[0], 1.0f + 0.5f * (1.0f - step), 1e-6f);
    // By the beat the fade is complete, so the impulse comes back at exactly the level.
    EXPECT_NEAR(left[24000], 0.5f, 1e-6f);
    const auto& state = host.state<DidestModule>().state;
    EXPECT_EQ(state.position, 1.0f);
    EXPECT_EQ(state.tapB, 24000.0f);
}

TEST(DidestCrossfade, ATempoChangeDuringAFadeWaitsForItsEnd)
{
    const int rate = 48000;
    const int fade = rate / 10;
    ModuleTestHost host(makeDidestModule, rate);
    host.set("didest.level", 50.0f);
    host.runSilence(settleSamples(rate)); // settled on tap B = 24000
    const auto& state = host.state<DidestModule>().state;

    std::vector<float> one(1, 0.0f), other(1, 0.0f);
    auto step = [&] { host.process(one, other); };

    host.set("didest.bpm", 60.0f); // 48000 samples: fade back towards tap A
    for (int i = 0; i < 1000; ++i)
        step();
    ASSERT_EQ(state.tapA, 48000.0f);
    ASSERT_GT(state.position, 0.0f);

    host.set("didest.bpm", 240.0f); // 12000 samples, asked for in the middle of the fade
    int samplesToZero = 1000;
    while (state.position > 0.0f && samplesToZero < 2 * fade)
    {
        EXPECT_EQ(state.tapA, 48000.0f);
        EXPECT_EQ(state.tapB, 24000.0f);
        step();
        ++samplesToZero;
    }
    EXPECT_NEAR(samplesToZero, fade, 2) << "the running fade kept its pace";

    int samplesToOne = 0;
    while (state.position < 1.0f && samplesToOne < 2 * fade)
    {
        step();
        ++samplesToOne;
    }
    EXPECT_EQ(state.tapB, 12000.0f);
    EXPECT_NEAR(samplesToOne, fade, 3) << "the waiting tempo started right after";

    std::vector<float> left(12000 + 8, 0.0f), right(left.size(), 0.0f);
    left[0] = 1.0f;
    host.process(left, right);
    EXPECT_NEAR(left[12000], 0.5f, 1e-6f);
}

// ---------------------------------------------------------------------------------------------------------------
// In place, at every rate the host may run, with tempo changes crossfading on the way.

class DidestAtRate : public ::testing::TestWithParam<int>
{
};

TEST_P(DidestAtRate, InPlaceEqualsSeparateBuffersAndStaysFinite)
{
    const int rate = GetParam();
    ModuleTestHost inPlace(makeDidestModule, rate);
    ModuleTestHost separate(makeDidestModule, rate);
    for (auto* host : {&inPlace, &separate})
    {
        host->set("didest.feedback", 100.0f);
        host->set("didest.level", 100.0f);
        host->set("didest.bpm", 24.0f); // longest delay
    }

    const std::size_t total = static_cast<std::size_t>(rate) * 3;
    const auto inputLeft = testing::noise(total, 11);
    const auto inputRight = testing::noise(total, 12);
    std::vector<float> left = inputLeft, right = inputRight;
    std::vector<float> outLeft(total), outRight(total);

    const std::size_t blocks[] = {1, 17, 512, 4096, 333};
    std::size_t at = 0;
    for (int b = 0; at < total; ++b)
    {
        const auto count = std::min(blocks[b % 5], total - at);
        if (b == 40)
            for (auto* host : {&inPlace, &separate})
                host->set("didest.bpm", 300.0f);
        inPlace.module->processStereo(static_cast<std::int32_t>(count), left.data() + at, right.data() + at,
                                      left.data() + at, right.data() + at, inPlace.module);
        separate.module->processStereo(static_cast<std::int32_t>(count), inputLeft.data() + at,
                                       inputRight.data() + at, outLeft.data() + at, outRight.data() + at,
                                       separate.module);
        at += count;
    }
    for (std::size_t i = 0; i < total; ++i)
    {
        ASSERT_EQ(left[i], outLeft[i]) << i;
        ASSERT_EQ(right[i], outRight[i]) << i;
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, DidestAtRate, ::testing::Values(44100, 48000, 88200, 96000, 192000));

// Below 40.8 kHz the highest filter settings lie past Nyquist; the repeats must stay bounded there too.
struct LowRateCase
{
    int rate;
    float highpass;
    float lowpass;
};

std::ostream& operator<<(std::ostream& out, const LowRateCase& c)
{
    return out << "filters " << c.highpass << ".." << c.lowpass << " Hz at " << c.rate << " Hz";
}

class DidestLowRateFilters : public ::testing::TestWithParam<LowRateCase>
{
};

TEST_P(DidestLowRateFilters, FeedbackStaysBoundedWithCornersAboveNyquist)
{
    const auto& c = GetParam();
    ModuleTestHost host(makeDidestModule, c.rate);
    host.set("didest.highpass", c.highpass);
    host.set("didest.howpass", c.lowpass);
    host.set("didest.feedback", 90.0f);
    host.set("didest.level", 100.0f);
    host.set("didest.bpm", 360.0f);

    auto left = testing::noise(static_cast<std::size_t>(c.rate) * 4, 3);
    auto right = testing::noise(left.size(), 4);
    host.process(left, right);
    float peak = 0.0f;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
        peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    }
    EXPECT_LT(peak, 10.0f); // input peak 0.5; repeats at 0.9 add up to a few times that
}

INSTANTIATE_TEST_SUITE_P(Rates, DidestLowRateFilters,
                         ::testing::Values(LowRateCase{32000, 120.0f, 18000.0f}, LowRateCase{22050, 120.0f, 20000.0f},
                                           LowRateCase{32000, 20000.0f, 20000.0f}));

// ---------------------------------------------------------------------------------------------------------------
// A day-long session behaves like the first minute: the write counter wraps instead of overflowing.

class DidestLongRun : public ::testing::TestWithParam<testing::LongRunCase>
{
};

TEST_P(DidestLongRun, OutputAfterHoursEqualsAFreshInstance)
{
    const auto& c = GetParam();
    const int rate = 48000;
    ModuleTestHost fresh(makeDidestModule, rate);
    ModuleTestHost aged(makeDidestModule, rate);
    aged.state<DidestModule>().state.counter = c.counterAtStart;

    const std::size_t total = 24000 * 3 + 4800;
    testing::expectSameStereoOutput(fresh, aged, total, 21, 22);
}

INSTANTIATE_TEST_SUITE_P(Sessions, DidestLongRun, ::testing::ValuesIn(testing::kLongRunCases), testing::longRunName);
} // namespace
} // namespace veltrane::fx
