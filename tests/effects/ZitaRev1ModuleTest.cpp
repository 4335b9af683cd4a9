#include "effects/RegaliaMitraPeak.h"
#include "effects/ZitaRev1Module.h"

#include "EffectTestSignals.h"
#include "ModuleConformance.h"
#include "LongSessionCases.h"
#include "ModuleTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace veltrane::fx
{
namespace
{
using testing::ModuleTestHost;

const bool kConformanceRows = conformance::registerModuleRows({
    "zita_rev1",
    "Zita Rev1",
    "Reverb",
    "",
    "",
    conformance::Channels::stereo,
    /*hasActivate*/ false,
    /*hasLoadLayout*/ false,
    {
        {"zita_rev1.decay_times.hf_damping", "HF Damp", "SL", 6000.0f, 1500.0f, 23520.0f, 1.08f},
        {"zita_rev1.decay_times.lf_x", "Freq X", "SL", 200.0f, 50.0f, 1000.0f, 1.08f},
        {"zita_rev1.decay_times.low_rt60", "Low", "SL", 3.0f, 1.0f, 8.0f, 1.08f},
        {"zita_rev1.decay_times.mid_rt60", "Mid", "SL", 2.0f, 1.0f, 8.0f, 1.08f},
        {"zita_rev1.equalizer1.eq1_freq", "Freq", "SL", 315.0f, 40.0f, 2500.0f, 1.08f},
        {"zita_rev1.equalizer1.eq1_level", "Level", "S", 0.0f, -15.0f, 15.0f, 0.1f},
        {"zita_rev1.equalizer2.eq2_freq", "Freq", "SL", 1500.0f, 160.0f, 10000.0f, 1.08f},
        {"zita_rev1.equalizer2.eq2_level", "Level", "S", 0.0f, -15.0f, 15.0f, 0.1f},
        {"zita_rev1.input.in_delay", "Pre Delay", "S", 60.0f, 20.0f, 100.0f, 1.0f},
        {"zita_rev1.output.dry_wet_mix", "Dry/Wet", "S", 0.0f, -1.0f, 1.0f, 0.01f},
        {"zita_rev1.output.level", "Level", "S", 0.0f, -70.0f, 40.0f, 0.1f},
    },
    {"decay_times", "Decay Times in Bands", "equalizer1", "RM Peaking Equalizer 1", "equalizer2",
     "RM Peaking Equalizer 2", "input", "Input", "output", "Output"}});

constexpr double kPi = 3.14159265358979323846;

// Long enough for the 0.999 mix and level glides to be within a few parts per billion of their targets.
constexpr std::size_t kSettle = 20000;

void wetOnly(ModuleTestHost& host)
{
    host.set("zita_rev1.output.dry_wet_mix", 1.0f);
    host.runSilence(kSettle);
}

// ---------------------------------------------------------------------------------------------------------------
// Onset: the wet signal starts exactly one pre-delay after the impulse, in opposite phase on the two sides; until
// the first diffuser loop comes round, all that sounds is the direct path through the two output equalisers.

struct OnsetCase
{
    int rate;
    float preDelayMs;
    int side; // 0 left, 1 right
    std::size_t onset;
    std::size_t firstReturn; // after the onset: the shortest diffuser loop that the impulse entered
};

std::ostream& operator<<(std::ostream& out, const OnsetCase& c)
{
    return out << (c.side == 0 ? "left" : "right") << " impulse, " << c.preDelayMs << " ms at " << c.rate << " Hz";
}

class ZitaRev1Onset : public ::testing::TestWithParam<OnsetCase>
{
};

TEST_P(ZitaRev1Onset, WetStartsAfterThePreDelayInOppositePhaseUntilTheFirstLoopReturns)
{
    const auto& c = GetParam();
    ModuleTestHost host(makeZitaRev1Module, c.rate);
    host.set("zita_rev1.input.in_delay", c.preDelayMs);
    wetOnly(host);

    std::vector<float> left(c.onset + c.firstReturn + 64, 0.0f), right(left.size(), 0.0f);
    (c.side == 0 ? left : right)[0] = 1.0f;
    host.process(left, right);

    for (std::size_t i = 0; i < c.onset; ++i)
    {
        ASSERT_LT(std::abs(left[i]), 1e-6f) << i;
        ASSERT_LT(std::abs(right[i]), 1e-6f) << i;
    }

    // Direct path: 0.3 into two diffusers on one side, 0.6 through each, 0.74 into each output.
    const double direct = 0.74 * 2.0 * 0.6 * 0.3;
    const double twoPiOverRate = 2.0 * kPi / c.rate;
    const auto eq1 = regaliaMitraPeak(315.0, 0.0, twoPiOverRate);
    const auto eq2 = regaliaMitraPeak(1500.0, 0.0, twoPiOverRate);
    // The left input enters its diffusers with the minus convention, the right one with the plus convention.
    const double leftSign = c.side == 0 ? 1.0 : -1.0;
    RegaliaMitraState s1, s2;
    std::size_t firstDifference = left.size();
    for (std::size_t i = c.onset; i < left.size(); ++i)
    {
        const double x = i == c.onset ? leftSign * direct : 0.0;
        const double expected = runRegaliaMitra(eq2, s2, runRegaliaMitra(eq1, s1, x));
        if (std::abs(left[i] - expected) > 1e-6 || std::abs(right[i] + expected) > 1e-6)
        {
            firstDifference = i - c.onset;
            break;
        }
    }
    EXPECT_GT(leftSign * left[c.onset], 0.05f);
    EXPECT_FLOAT_EQ(right[c.onset], -left[c.onset]);
    EXPECT_EQ(firstDifference, c.firstReturn);
}

// First returns, from the channel table: the shortest all-pass that the side feeds (floor(s * fs + 0.5) - 1 samples,
// capped at its line's limit) plus the one sample the diffuser holds. Left feeds channels 1-4 (shortest 0.013458 s),
// right feeds 5-8 (shortest 0.019123 s); from 88.2 kHz those are cut to 1024.
INSTANTIATE_TEST_SUITE_P(Rates, ZitaRev1Onset,
                         ::testing::Values(OnsetCase{44100, 60.0f, 0, 2646, 593}, OnsetCase{48000, 20.0f, 0, 960, 646},
                                           OnsetCase{48000, 20.0f, 1, 960, 918},
                                           OnsetCase{88200, 20.0f, 0, 1764, 1025},
                                           OnsetCase{96000, 100.0f, 0, 8192, 1025}, // pre-delay capped
                                           OnsetCase{96000, 50.0f, 1, 4800, 1025},
                                           OnsetCase{192000, 40.0f, 0, 7680, 1025},
                                           OnsetCase{192000, 100.0f, 1, 8192, 1025}));

// ---------------------------------------------------------------------------------------------------------------
// Decay: 60 dB in about mid_rt60 above the crossover and low_rt60 below it, measured by backward integration of the
// impulse response in one band.

struct DecayCase
{
    int rate;
    float midRt60;
    float lowRt60;
    float hfDamping;
    double bandHz;
    double shortestS;
    double longestS;
};

std::ostream& operator<<(std::ostream& out, const DecayCase& c)
{
    return out << "mid " << c.midRt60 << " s, low " << c.lowRt60 << " s, damping " << c.hfDamping << " Hz, band "
               << c.bandHz << " Hz at " << c.rate << " Hz";
}

class ZitaRev1Decay : public ::testing::TestWithParam<DecayCase>
{
};

// Constant-skirt band-pass (cookbook), Q 1.4.
std::vector<double> bandPass(const std::vector<float>& x, double centre, double rate)
{
    const double w = 2.0 * kPi * centre / rate;
    const double alpha = std::sin(w) / (2.0 * 1.4);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<double> y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        y[i] = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        y1 = y[i];
    }
    return y;
}

// Seconds for 60 dB, from the -5 to -35 dB stretch of the backward-integrated energy.
double decayTime(const std::vector<double>& band, double rate)
{
    std::vector<double> remaining(band.size());
    double sum = 0.0;
    for (std::size_t i = band.size(); i-- > 0;)
    {
        sum += band[i] * band[i];
        remaining[i] = sum;
    }
    std::size_t at5 = 0, at35 = 0;
    for (std::size_t i = 0; i < band.size() && at35 == 0; ++i)
    {
        const double db = 10.0 * std::log10(remaining[i] / remaining[0]);
        if (at5 == 0 && db < -5.0)
            at5 = i;
        if (db < -35.0)
            at35 = i;
    }
    if (at35 == 0)
        return 1e9; // never fell 35 dB
    return 2.0 * static_cast<double>(at35 - at5) / rate;
}

TEST_P(ZitaRev1Decay, ImpulseFallsSixtyDecibelsInTheBandsDecayTime)
{
    const auto& c = GetParam();
    ModuleTestHost host(makeZitaRev1Module, c.rate);
    host.set("zita_rev1.decay_times.mid_rt60", c.midRt60);
    host.set("zita_rev1.decay_times.low_rt60", c.lowRt60);
    host.set("zita_rev1.decay_times.hf_damping", c.hfDamping);
    host.set("zita_rev1.input.in_delay", 20.0f);
    wetOnly(host);

    const auto length = static_cast<std::size_t>((1.2 * c.longestS + 0.5) * c.rate);
    std::vector<float> left(length, 0.0f), right(length, 0.0f);
    left[0] = 1.0f;
    host.process(left, right);

    for (const auto* side : {&left, &right})
    {
        const double seconds = decayTime(bandPass(*side, c.bandHz, c.rate), c.rate);
        EXPECT_GE(seconds, c.shortestS) << (side == &left ? "left" : "right");
        EXPECT_LE(seconds, c.longestS) << (side == &left ? "left" : "right");
    }
}

// Up to 48 kHz every loop has its full length, so the band's time is the setting to within the measurement (+-15 %).
// From 88.2 kHz the feedback delays are cut to their limits while the loop gains stay those of the full lengths, so
// the network rings shorter: between the setting divided by the largest and by the smallest ratio of nominal to
// actual loop length over the eight channels (88.2 kHz 1.66..1.01, 96 kHz 1.80..1.10, 192 kHz 3.60..2.19), with
// 15 % room above for the measurement.
INSTANTIATE_TEST_SUITE_P(
    Bands, ZitaRev1Decay,
    ::testing::Values(DecayCase{48000, 2.0f, 3.0f, 23520.0f, 1000.0, 1.7, 2.3},
                      DecayCase{48000, 2.0f, 3.0f, 23520.0f, 60.0, 2.55, 3.45},
                      DecayCase{44100, 6.0f, 1.0f, 23520.0f, 1000.0, 5.1, 6.9},
                      DecayCase{44100, 1.0f, 6.0f, 23520.0f, 30.0, 5.1, 6.9},
                      DecayCase{48000, 1.0f, 8.0f, 23520.0f, 2000.0, 0.85, 1.15},
                      // At the damping frequency the decay time is about half the mid time, and well below
                      // half above it.
                      DecayCase{44100, 2.0f, 2.0f, 6000.0f, 6000.0, 0.8, 1.2},
                      DecayCase{48000, 4.0f, 3.0f, 1500.0f, 6000.0, 0.2, 2.0},
                      DecayCase{88200, 2.0f, 3.0f, 23520.0f, 1000.0, 1.20, 2.28},
                      DecayCase{96000, 2.0f, 3.0f, 23520.0f, 1000.0, 1.11, 2.09},
                      DecayCase{192000, 2.0f, 3.0f, 23520.0f, 1000.0, 0.55, 1.05}));

// ---------------------------------------------------------------------------------------------------------------
// Dry/wet mix and output level.

class ZitaRev1DryOnly : public ::testing::TestWithParam<float>
{
};

TEST_P(ZitaRev1DryOnly, MixMinusOneGivesTheDryInputAtTheOutputLevel)
{
    const float levelDb = GetParam();
    ModuleTestHost host(makeZitaRev1Module, 48000);
    host.set("zita_rev1.output.dry_wet_mix", -1.0f);
    host.set("zita_rev1.output.level", levelDb);
    host.runSilence(kSettle);

    const auto inputLeft = testing::noise(48000, 5);
    const auto inputRight = testing::noise(48000, 6);
    auto left = inputLeft, right = inputRight;
    host.process(left, right);
    const double gain = std::pow(10.0, levelDb / 20.0);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_NEAR(left[i], inputLeft[i] * gain, 1e-5 * gain) << i;
        ASSERT_NEAR(right[i], inputRight[i] * gain, 1e-5 * gain) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ZitaRev1DryOnly, ::testing::Values(0.0f, -6.0f, 6.0f, -70.0f, 40.0f));

TEST(ZitaRev1Mix, MixOneLeavesNoDrySignal)
{
    ModuleTestHost host(makeZitaRev1Module, 48000);
    wetOnly(host); // pre-delay 60 ms: 2880 samples of nothing
    auto left = testing::noise(2880, 7);
    auto right = testing::noise(2880, 8);
    host.process(left, right);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_LT(std::abs(left[i]), 1e-6f) << i;
        ASSERT_LT(std::abs(right[i]), 1e-6f) << i;
    }
}

TEST(ZitaRev1Mix, AChangeOfMixGlidesOverAboutAThousandSamples)
{
    ModuleTestHost host(makeZitaRev1Module, 48000);
    host.set("zita_rev1.output.dry_wet_mix", -1.0f);
    host.set("zita_rev1.input.in_delay", 100.0f); // no wet sound for the 4800 samples looked at
    host.runSilence(kSettle);

    host.set("zita_rev1.output.dry_wet_mix", 1.0f);
    std::vector<float> left(4000, 1.0f), right(4000, 1.0f);
    host.process(left, right);

    float largestStep = 1.0f - left[0];
    std::size_t halfWay = 0;
    for (std::size_t i = 1; i < left.size(); ++i)
    {
        ASSERT_LE(left[i], left[i - 1]) << i; // the dry share only falls
        largestStep = std::max(largestStep, left[i - 1] - left[i]);
        if (halfWay == 0 && left[i] <= 0.5f)
            halfWay = i;
    }
    EXPECT_LT(largestStep, 0.0011f) << "no click";
    EXPECT_NEAR(static_cast<double>(halfWay), 692.0, 3.0); // 0.999^n = 0.5
    EXPECT_NEAR(left[999], 0.368f, 0.002f);                // 1/e after a thousand samples
    EXPECT_LT(left.back(), 0.02f);
}

// ---------------------------------------------------------------------------------------------------------------
// In place, at every rate the host may run.

class ZitaRev1AtRate : public ::testing::TestWithParam<int>
{
};

TEST_P(ZitaRev1AtRate, InPlaceEqualsSeparateBuffersAndStaysFinite)
{
    const int rate = GetParam();
    ModuleTestHost inPlace(makeZitaRev1Module, rate);
    ModuleTestHost separate(makeZitaRev1Module, rate);
    for (auto* host : {&inPlace, &separate})
    {
        host->set("zita_rev1.output.dry_wet_mix", 0.4f);
        host->set("zita_rev1.decay_times.mid_rt60", 8.0f);
        host->set("zita_rev1.decay_times.low_rt60", 8.0f);
        host->set("zita_rev1.input.in_delay", 100.0f);
        host->set("zita_rev1.equalizer1.eq1_level", 15.0f);
        host->set("zita_rev1.equalizer2.eq2_level", -15.0f);
    }

    const std::size_t total = static_cast<std::size_t>(rate) * 2;
    const auto inputLeft = testing::noise(total, 31);
    const auto inputRight = testing::noise(total, 32);
    std::vector<float> left = inputLeft, right = inputRight;
    std::vector<float> outLeft(total), outRight(total);

    const std::size_t blocks[] = {1, 64, 512, 4095, 300};
    std::size_t at = 0;
    for (int b = 0; at < total; ++b)
    {
        const auto count = std::min(blocks[b % 5], total - at);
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

INSTANTIATE_TEST_SUITE_P(Rates, ZitaRev1AtRate, ::testing::Values(44100, 48000, 88200, 96000, 176400, 192000));

// ---------------------------------------------------------------------------------------------------------------
// A day-long session behaves like the first minute: the shared counter wraps instead of overflowing.

class ZitaRev1LongRun : public ::testing::TestWithParam<testing::LongRunCase>
{
};

TEST_P(ZitaRev1LongRun, OutputAfterHoursEqualsAFreshInstance)
{
    const auto& c = GetParam();
    ModuleTestHost fresh(makeZitaRev1Module, 48000);
    ModuleTestHost aged(makeZitaRev1Module, 48000);
    aged.state<ZitaRev1Module>().state.counter = c.counterAtStart;
    for (auto* host : {&fresh, &aged})
        host->set("zita_rev1.output.dry_wet_mix", 0.5f);

    // Long enough for every line, the longest feedback delay included, to be read across the wrap.
    const std::size_t total = 48000;
    testing::expectSameStereoOutput(fresh, aged, total, 41, 42);
}

INSTANTIATE_TEST_SUITE_P(Sessions, ZitaRev1LongRun, ::testing::ValuesIn(testing::kLongRunCases), testing::longRunName);
} // namespace
} // namespace veltrane::fx
