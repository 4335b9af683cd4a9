#include "CaseName.h"
#include "TestSignals.h"

#include "engine/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <complex>
#include <string>

using namespace veltrane;
using veltrane::testing::addSine;
using veltrane::testing::sine;

namespace
{
constexpr int frame = SpectrumAnalyser::frameSize;

// Pushes the signal in blocks and returns the result of the last analysis.
SpectrumAnalyser::Result analyseLast(SpectrumAnalyser& analyser, const std::vector<float>& signal, int blockSize,
                                     int* analyses = nullptr)
{
    SpectrumAnalyser::Result last;
    int count = 0;
    for (std::size_t pos = 0; pos < signal.size(); pos += static_cast<std::size_t>(blockSize))
    {
        const int n = std::min(blockSize, static_cast<int>(signal.size() - pos));
        SpectrumAnalyser::Result r;
        if (analyser.push(signal.data() + pos, signal.data() + pos, n, r))
        {
            last = r;
            ++count;
        }
    }
    if (analyses != nullptr)
        *analyses = count;
    return last;
}

// Harmonic content of fundamental and second harmonic placed on bin centres: the window spreads each tone over
// three bins in the same proportions, so the level is the amplitude ratio, and the centroid is the
// magnitude-weighted mean of the two frequencies.
struct BinCentredCase
{
    const char* name;
    double sampleRate;
    int fundamentalBin;
    double harmonicRatio;
    double toleranceDb;
};

class BinCentredTones : public ::testing::TestWithParam<BinCentredCase>
{
};

TEST_P(BinCentredTones, SecondHarmonicLevelIsTheAmplitudeRatio)
{
    const auto& c = GetParam();
    SpectrumAnalyser analyser;
    analyser.prepare(c.sampleRate);

    const double binWidth = c.sampleRate / frame;
    const double f0 = c.fundamentalBin * binWidth;
    auto signal = sine(f0, c.sampleRate, 0.5, static_cast<int>(c.sampleRate));
    addSine(signal, 2.0 * f0, c.sampleRate, 0.5 * c.harmonicRatio, 0.7);

    int analyses = 0;
    const auto r = analyseLast(analyser, signal, 300, &analyses);
    ASSERT_GT(analyses, 0);
    ASSERT_TRUE(r.hasFundamental);
    EXPECT_NEAR(r.secondHarmonicDb, veltrane::testing::gainToDb(c.harmonicRatio), c.toleranceDb);

    const double centroid = (f0 + 2.0 * f0 * c.harmonicRatio) / (1.0 + c.harmonicRatio);
    EXPECT_NEAR(r.centroidHz, centroid, 0.01 * centroid);
}

INSTANTIATE_TEST_SUITE_P(Spectrum, BinCentredTones,
                         ::testing::Values(BinCentredCase { "bin20At48k", 48000.0, 20, 0.1, 0.05 },
                                           BinCentredCase { "bin10At44k", 44100.0, 10, 0.5, 0.05 },
                                           BinCentredCase { "bin30At48k", 48000.0, 30, 0.01, 0.2 },
                                           BinCentredCase { "bin6At96k", 96000.0, 6, 1.0, 0.05 }),
                         veltrane::testing::CaseName {});

// Reference: the magnitude of one bin of the Hann-weighted frame, by a direct transform in double precision.
double referenceMagnitude(const std::vector<float>& frameSamples, int bin)
{
    double sumW = 0.0;
    for (int i = 0; i < frame; ++i)
        sumW += 0.5 - 0.5 * std::cos(veltrane::testing::twoPi * i / (frame - 1));
    std::complex<double> acc;
    for (int i = 0; i < frame; ++i)
    {
        const double w = (0.5 - 0.5 * std::cos(veltrane::testing::twoPi * i / (frame - 1))) * frame / sumW;
        acc += w * frameSamples[static_cast<std::size_t>(i)] * std::polar(1.0, -veltrane::testing::twoPi * bin * i / frame);
    }
    return std::abs(acc);
}

TEST(SpectrumAnalyser, FundamentalOf440HzIsBin19AndItsHarmonicBins37To39)
{
    constexpr double fs = 48000.0;
    SpectrumAnalyser analyser;
    analyser.prepare(fs);

    // One analysis, at 4800 samples; blocks of 100 leave the ring's write position mid-buffer.
    auto signal = sine(440.0, fs, 0.6, 4800);
    addSine(signal, 880.0, fs, 0.15, 1.1);
    int analyses = 0;
    const auto r = analyseLast(analyser, signal, 100, &analyses);
    ASSERT_EQ(analyses, 1);
    ASSERT_TRUE(r.hasFundamental);

    const std::vector<float> last(signal.end() - frame, signal.end());
    const auto bins = [&](int from) {
        return referenceMagnitude(last, from) + referenceMagnitude(last, from + 1) + referenceMagnitude(last, from + 2);
    };
    const double expected = 20.0 * std::log10(bins(37) / bins(18));
    EXPECT_NEAR(r.secondHarmonicDb, expected, 0.02);
    // Neighbouring choices of the fundamental bin would read differently.
    ASSERT_GT(std::abs(20.0 * std::log10(bins(35) / bins(17)) - expected), 0.3);
    ASSERT_GT(std::abs(20.0 * std::log10(bins(39) / bins(19)) - expected), 0.3);
}

struct PureToneCase
{
    double frequencyHz;
    double sampleRate;
    bool hasFundamental; // a fundamental is searched for from 80 to 800 Hz only
};

class PureTones : public ::testing::TestWithParam<PureToneCase>
{
};

TEST_P(PureTones, CentroidSitsOnTheTone)
{
    const auto& c = GetParam();
    SpectrumAnalyser analyser;
    analyser.prepare(c.sampleRate);

    const auto signal = sine(c.frequencyHz, c.sampleRate, 0.5, static_cast<int>(c.sampleRate / 2));
    int analyses = 0;
    const auto r = analyseLast(analyser, signal, 512, &analyses);
    ASSERT_GT(analyses, 0);
    EXPECT_NEAR(r.centroidHz, c.frequencyHz, 0.02 * c.frequencyHz + c.sampleRate / frame);
    EXPECT_EQ(r.hasFundamental, c.hasFundamental);
    if (c.hasFundamental)
    {
        EXPECT_LT(r.secondHarmonicDb, -40.0f); // window leakage only
    }
}

INSTANTIATE_TEST_SUITE_P(Spectrum, PureTones,
                         ::testing::Values(PureToneCase { 150.0, 48000.0, true }, PureToneCase { 440.0, 48000.0, true },
                                           PureToneCase { 700.0, 44100.0, true }, PureToneCase { 1000.0, 48000.0, false },
                                           PureToneCase { 3000.0, 44100.0, false },
                                           PureToneCase { 9000.0, 96000.0, false }));

TEST(SpectrumAnalyser, SilenceHasNoCentroidAndNoFundamental)
{
    SpectrumAnalyser analyser;
    analyser.prepare(48000.0);
    int analyses = 0;
    const auto r = analyseLast(analyser, std::vector<float>(48000, 0.0f), 480, &analyses);
    ASSERT_GT(analyses, 0);
    EXPECT_EQ(r.centroidHz, 0.0f);
    EXPECT_FALSE(r.hasFundamental);
}

TEST(SpectrumAnalyser, FundamentalNeedsAClearLocalPeak)
{
    constexpr double fs = 48000.0;
    std::vector<float> mag(frame / 2, 0.0f);
    // A plateau of equal bins counts from its first bin; a peak under a tenth of the largest does not count.
    mag[5] = 0.05f;
    mag[6] = 0.02f;
    mag[10] = 1.0f;
    mag[11] = 1.0f;
    mag[20] = 0.3f;
    mag[21] = 0.3f;
    mag[600] = 0.5f; // outside the search range
    auto r = SpectrumAnalyser::measure(mag.data(), fs);
    ASSERT_TRUE(r.hasFundamental);
    EXPECT_NEAR(r.secondHarmonicDb, 20.0 * std::log10(0.6 / 2.0), 1.0e-4);

    std::fill(mag.begin(), mag.end(), 0.0f);
    mag[400] = 1.0f; // 9375 Hz: above the search range
    r = SpectrumAnalyser::measure(mag.data(), fs);
    EXPECT_FALSE(r.hasFundamental);
    EXPECT_NEAR(r.centroidHz, 400 * fs / frame, 1.0e-2);
}

TEST(SpectrumAnalyser, HarmonicAboveTheTopBinReadsAsTheFloor)
{
    // Only at a low rate can a fundamental lie beyond bin 511: at 1024 Hz a bin is 0.5 Hz wide.
    constexpr double fs = 1024.0;
    std::vector<float> mag(frame / 2, 0.0f);
    mag[700] = 1.0f; // 350 Hz, inside the search range, harmonic at bin 1400
    const auto r = SpectrumAnalyser::measure(mag.data(), fs);
    ASSERT_TRUE(r.hasFundamental);
    EXPECT_EQ(r.secondHarmonicDb, -120.0f);
}

struct IntervalCase
{
    double sampleRate;
    int interval;
};

class AnalysisInterval : public ::testing::TestWithParam<IntervalCase>
{
};

TEST_P(AnalysisInterval, RunsEveryTenthOfASecondButNotBeforeAFullFrame)
{
    const auto& c = GetParam();
    SpectrumAnalyser analyser;
    analyser.prepare(c.sampleRate);
    EXPECT_EQ(analyser.analysisInterval(), c.interval);

    const auto signal = sine(300.0, c.sampleRate, 0.5, 3 * c.interval + 10);
    std::vector<int> runs;
    for (int i = 0; i < static_cast<int>(signal.size()); ++i)
    {
        SpectrumAnalyser::Result r;
        if (analyser.push(&signal[static_cast<std::size_t>(i)], nullptr, 1, r))
            runs.push_back(i + 1);
    }
    EXPECT_EQ(runs, (std::vector<int> { c.interval, 2 * c.interval, 3 * c.interval }));
}

INSTANTIATE_TEST_SUITE_P(Spectrum, AnalysisInterval,
                         ::testing::Values(IntervalCase { 48000.0, 4800 }, IntervalCase { 44100.0, 4410 },
                                           IntervalCase { 22050.0, 2205 }, IntervalCase { 16000.0, 2048 },
                                           IntervalCase { 8000.0, 2048 }));

TEST(SpectrumAnalyser, PreparationStartsCollectingAFreshFrame)
{
    SpectrumAnalyser analyser;
    analyser.prepare(16000.0);
    const auto signal = sine(300.0, 16000.0, 0.5, 3000);
    SpectrumAnalyser::Result r;
    EXPECT_TRUE(analyser.push(signal.data(), nullptr, 3000, r));

    analyser.prepare(16000.0);
    EXPECT_FALSE(analyser.push(signal.data(), nullptr, 2047, r));
    EXPECT_TRUE(analyser.push(signal.data(), nullptr, 1, r));
}
} // namespace
