#include "CaseName.h"
#include "TestSignals.h"

#include "engine/PitchAnalyser.h"

#include <gtest/gtest.h>

#include <string>

using veltrane::testing::sine;
using veltrane::tuner::PitchAnalyser;

namespace
{
double cents(double measured, double reference) { return 1200.0 * std::log2(measured / reference); }

// Feeds whole hops of the signal and returns every estimate the analyser gave.
std::vector<PitchAnalyser::Estimate> analyse(PitchAnalyser& analyser, const std::vector<float>& signal)
{
    std::vector<PitchAnalyser::Estimate> estimates;
    const auto hop = static_cast<std::size_t>(analyser.inputSamplesPerHop());
    for (std::size_t pos = 0; pos + hop <= signal.size(); pos += hop)
    {
        PitchAnalyser::Estimate e;
        if (analyser.analyseHop(signal.data() + pos, e))
            estimates.push_back(e);
    }
    return estimates;
}

std::vector<PitchAnalyser::Estimate> analyse(double sampleRate, const std::vector<float>& signal)
{
    PitchAnalyser analyser;
    analyser.configure(sampleRate);
    return analyse(analyser, signal);
}

struct NoteCase
{
    const char* name;
    double frequencyHz;
    double sampleRate;
    double toleranceCents;
};

class GuitarRange : public ::testing::TestWithParam<NoteCase>
{
};

TEST_P(GuitarRange, SineIsFoundWithinAFewCents)
{
    const auto& c = GetParam();
    const auto signal = sine(c.frequencyHz, c.sampleRate, 0.1, static_cast<int>(c.sampleRate * 0.5), 0.3);
    const auto estimates = analyse(c.sampleRate, signal);
    ASSERT_GE(estimates.size(), 3u);

    for (const auto& e : estimates)
    {
        ASSERT_TRUE(e.hasPitch);
        EXPECT_NEAR(cents(e.frequencyHz, c.frequencyHz), 0.0, c.toleranceCents);
        EXPECT_GE(e.confidence, 0.8f);
        EXPECT_NEAR(e.levelDb, -23.01f, 0.2f); // RMS of a -20 dBFS sine over a few periods
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pitch, GuitarRange,
    ::testing::Values(NoteCase { "E2At48k", 82.407, 48000.0, 1.5 }, NoteCase { "A2At48k", 110.0, 48000.0, 1.5 },
                      NoteCase { "D3At44k", 146.832, 44100.0, 1.5 }, NoteCase { "G3At48k", 195.998, 48000.0, 1.5 },
                      NoteCase { "B3At44k", 246.942, 44100.0, 1.5 }, NoteCase { "E4At48k", 329.628, 48000.0, 1.5 },
                      NoteCase { "A4At44k", 440.0, 44100.0, 1.5 }, NoteCase { "E5At48k", 659.255, 48000.0, 1.5 },
                      NoteCase { "A5At48k", 880.0, 48000.0, 1.5 }, NoteCase { "E6At48k", 1318.51, 48000.0, 1.5 },
                      NoteCase { "E6At44k", 1318.51, 44100.0, 1.5 }, NoteCase { "E2At96k", 82.407, 96000.0, 1.5 },
                      NoteCase { "A2At192k", 110.0, 192000.0, 1.5 }, NoteCase { "E6At192k", 1318.51, 192000.0, 1.5 },
                      NoteCase { "E2At384k", 82.407, 384000.0, 1.5 }, NoteCase { "Dropped61HzAt48k", 61.0, 48000.0, 1.5 }),
    veltrane::testing::CaseName {});

TEST(PitchAnalyser, HarmonicRichLowStringGivesItsFundamental)
{
    // A plucked low E whose second and third harmonics are stronger than the fundamental.
    constexpr double fs = 48000.0;
    constexpr double f0 = 82.407;
    auto signal = sine(f0, fs, 0.05, 24000);
    veltrane::testing::addSine(signal, 2 * f0, fs, 0.08, 0.4);
    veltrane::testing::addSine(signal, 3 * f0, fs, 0.06, 1.3);
    veltrane::testing::addSine(signal, 4 * f0, fs, 0.03, 2.1);
    const auto estimates = analyse(fs, signal);
    ASSERT_FALSE(estimates.empty());
    for (const auto& e : estimates)
    {
        ASSERT_TRUE(e.hasPitch);
        EXPECT_NEAR(cents(e.frequencyHz, f0), 0.0, 5.0);
    }
}

struct NoPitchCase
{
    const char* name;
    std::vector<float> signal;
    float levelDb; // expected level, with its tolerance below
    float levelToleranceDb;
    bool confidencePublished; // a tone out of range still reports how periodic it was
};

class NoPitch : public ::testing::TestWithParam<NoPitchCase>
{
};

TEST_P(NoPitch, ReportsNoPitchWithItsLevel)
{
    const auto& c = GetParam();
    const auto estimates = analyse(48000.0, c.signal);
    ASSERT_GE(estimates.size(), 3u);
    for (const auto& e : estimates)
    {
        EXPECT_FALSE(e.hasPitch);
        EXPECT_EQ(e.frequencyHz, 0.0f);
        EXPECT_NEAR(e.levelDb, c.levelDb, c.levelToleranceDb);
        if (c.confidencePublished)
        {
            EXPECT_GT(e.confidence, 0.0f);
            EXPECT_LT(e.confidence, 0.8f);
        }
        else
        {
            EXPECT_EQ(e.confidence, 0.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pitch, NoPitch,
    ::testing::Values(NoPitchCase { "silence", std::vector<float>(24000, 0.0f), -120.0f, 0.0f, false },
                      NoPitchCase { "quietTone", sine(110.0, 48000.0, 0.001, 24000), -63.01f, 0.1f, false },
                      NoPitchCase { "whiteNoise", veltrane::testing::whiteNoise(0.3, 48000), -15.2f, 0.3f, true },
                      NoPitchCase { "toneBelowRange", sine(50.0, 48000.0, 0.1, 24000), -23.01f, 0.2f, true }),
    veltrane::testing::CaseName {});

TEST(PitchAnalyser, QuietestAnalysedLevelIsMinus52Db)
{
    // RMS just above and just below -52 dBFS.
    const double atThreshold = std::sqrt(2.0) * std::pow(10.0, -52.0 / 20.0);
    auto above = analyse(48000.0, sine(220.0, 48000.0, atThreshold * 1.01, 24000));
    auto below = analyse(48000.0, sine(220.0, 48000.0, atThreshold * 0.99, 24000));
    ASSERT_FALSE(above.empty());
    ASSERT_FALSE(below.empty());
    EXPECT_TRUE(above.back().hasPitch);
    EXPECT_FALSE(below.back().hasPitch);
    EXPECT_EQ(below.back().confidence, 0.0f);
}

struct RateCase
{
    double sampleRate;
    int decimation;
    double analysisRate;
    int minLag, maxLag;
};

class AnalysisRate : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(AnalysisRate, ReducesFastRatesAndSetsTheLagRange)
{
    const auto& c = GetParam();
    PitchAnalyser analyser;
    analyser.configure(c.sampleRate);
    EXPECT_EQ(analyser.getDecimation(), c.decimation);
    EXPECT_EQ(analyser.getAnalysisRate(), c.analysisRate);
    EXPECT_EQ(analyser.inputSamplesPerHop(), 2048 * c.decimation);
    EXPECT_EQ(analyser.getMinLag(), c.minLag);
    EXPECT_EQ(analyser.getMaxLag(), c.maxLag);
}

INSTANTIATE_TEST_SUITE_P(Pitch, AnalysisRate,
                         ::testing::Values(RateCase { 44100.0, 1, 44100.0, 30, 735 },
                                           RateCase { 48000.0, 1, 48000.0, 32, 800 },
                                           RateCase { 63999.0, 1, 63999.0, 43, 1066 },
                                           RateCase { 64000.0, 2, 32000.0, 22, 533 },
                                           RateCase { 96000.0, 2, 48000.0, 32, 800 },
                                           RateCase { 192000.0, 4, 48000.0, 32, 800 },
                                           RateCase { 384000.0, 8, 48000.0, 32, 800 },
                                           RateCase { 768000.0, 8, 96000.0, 64, 1600 },
                                           RateCase { 2000000.0, 8, 250000.0, 167, 2047 }));

TEST(PitchAnalyser, FirstHopAfterConfigurationOnlyFillsTheWindow)
{
    PitchAnalyser analyser;
    analyser.configure(48000.0);
    const auto tone = sine(110.0, 48000.0, 0.1, 4096);
    PitchAnalyser::Estimate e;
    EXPECT_FALSE(analyser.analyseHop(tone.data(), e));
    EXPECT_TRUE(analyser.analyseHop(tone.data() + 2048, e));
    EXPECT_TRUE(e.hasPitch);

    // A new configuration empties the window again.
    analyser.configure(48000.0);
    EXPECT_FALSE(analyser.analyseHop(tone.data(), e));
}
} // namespace
