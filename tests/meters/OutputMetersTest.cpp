#include "CaseName.h"
#include "TestSignals.h"

#include "support/AllocationCounter.h"

#include "engine/OutputMeters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <complex>
#include <limits>
#include <string>
#include <thread>

using namespace veltrane;
using veltrane::testing::addSine;
using veltrane::testing::sine;

namespace
{
// Runs the meters over a signal in blocks, with flush-to-zero on as in block processing.
void feed(OutputMeters& meters, const std::vector<float>& left, const std::vector<float>* right, int blockSize)
{
    juce::ScopedNoDenormals noDenormals;
    const int total = static_cast<int>(left.size());
    for (int pos = 0; pos < total; pos += blockSize)
    {
        const int n = std::min(blockSize, total - pos);
        meters.update(left.data() + pos, right != nullptr ? right->data() + pos : nullptr, n);
    }
}

// Magnitude response of the two loudness-weighting stages, evaluated from the cookbook design in double precision.
double kWeightingGain(double frequencyHz, double fs)
{
    using C = std::complex<double>;
    const auto response = [&](double b0, double b1, double b2, double a0, double a1, double a2) {
        const C z1 = std::polar(1.0, -veltrane::testing::twoPi * frequencyHz / fs);
        return (b0 + b1 * z1 + b2 * z1 * z1) / (a0 + a1 * z1 + a2 * z1 * z1);
    };

    const double a = std::pow(10.0, 3.999843853973347 / 40.0);
    double w0 = veltrane::testing::twoPi * 1681.974450955533 / fs;
    double alpha = std::sin(w0) / (2.0 * 0.7071752369554196);
    double cw = std::cos(w0);
    const double s = 2.0 * std::sqrt(a) * alpha;
    const C shelf = response(a * ((a + 1) + (a - 1) * cw + s), -2 * a * ((a - 1) + (a + 1) * cw),
                             a * ((a + 1) + (a - 1) * cw - s), (a + 1) - (a - 1) * cw + s,
                             2 * ((a - 1) - (a + 1) * cw), (a + 1) - (a - 1) * cw - s);

    w0 = veltrane::testing::twoPi * 38.13547087602444 / fs;
    alpha = std::sin(w0) / (2.0 * 0.5003270373238773);
    cw = std::cos(w0);
    const C highPass = response((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
    return std::abs(shelf * highPass);
}

struct LevelCase
{
    const char* name;
    double frequencyHz;
    double amplitude;
    double sampleRate;
    int blockSize; // whole periods, so each block's RMS is exact
    float peakDb, rmsDb, crestDb;
    float toleranceDb;
};

class SineLevels : public ::testing::TestWithParam<LevelCase>
{
};

TEST_P(SineLevels, PeakRmsAndCrestSettleOnTheSinesLevels)
{
    const auto& c = GetParam();
    MeterValues values;
    OutputMeters meters(values);
    meters.prepare(c.sampleRate);

    const auto signal = sine(c.frequencyHz, c.sampleRate, c.amplitude, c.blockSize * 200);
    feed(meters, signal, &signal, c.blockSize);

    EXPECT_NEAR(values.peakLeftDb.load(), c.peakDb, c.toleranceDb);
    EXPECT_NEAR(values.rmsLeftDb.load(), c.rmsDb, c.toleranceDb);
    EXPECT_NEAR(values.crestDb.load(), c.crestDb, c.toleranceDb);
}

INSTANTIATE_TEST_SUITE_P(
    Meters, SineLevels,
    ::testing::Values(LevelCase { "fullScale1kAt48k", 1000.0, 1.0, 48000.0, 480, 0.0f, -3.0103f, 3.0103f, 0.01f },
                      LevelCase { "minus20dB1kAt48k", 1000.0, 0.1, 48000.0, 480, -20.0f, -23.0103f, 3.0103f, 0.01f },
                      LevelCase { "halfScale441At44k", 441.0, 0.5, 44100.0, 400, -6.0206f, -9.0309f, 3.0103f, 0.01f },
                      LevelCase { "quiet3kAt96k", 3000.0, 0.001, 96000.0, 320, -60.0f, -63.0103f, 3.0103f, 0.01f }),
    veltrane::testing::CaseName {});

TEST(OutputMeters, CrestFactorAveragesTheTwoChannels)
{
    MeterValues values;
    OutputMeters meters(values);
    meters.prepare(48000.0);

    // Left a full-scale sine (crest 3.01 dB), right a half-scale square (crest 0 dB).
    const auto left = sine(1000.0, 48000.0, 1.0, 48000);
    std::vector<float> right(left.size());
    for (std::size_t i = 0; i < right.size(); ++i)
        right[i] = (i / 24) % 2 == 0 ? 0.5f : -0.5f;
    feed(meters, left, &right, 480);

    EXPECT_NEAR(values.crestDb.load(), 1.5051f, 0.01f);
    EXPECT_NEAR(values.peakLeftDb.load(), 0.0f, 0.01f);
}

TEST(OutputMeters, OneChannelBlockMeasuresThatChannelTwice)
{
    MeterValues mono;
    MeterValues stereo;
    OutputMeters monoMeters(mono);
    OutputMeters stereoMeters(stereo);
    monoMeters.prepare(44100.0);
    stereoMeters.prepare(44100.0);

    // 441 Hz in blocks of whole periods: the crest factor is that of the one sine.
    auto signal = sine(441.0, 44100.0, 0.4, 44100);
    feed(monoMeters, signal, nullptr, 400);
    feed(stereoMeters, signal, &signal, 400);

    const auto a = mono.snapshot();
    const auto b = stereo.snapshot();
    EXPECT_EQ(a.peakLeftDb, b.peakLeftDb);
    EXPECT_EQ(a.rmsLeftDb, b.rmsLeftDb);
    EXPECT_EQ(a.crestDb, b.crestDb);
    EXPECT_EQ(a.loudnessLufs, b.loudnessLufs);
    EXPECT_EQ(a.spectralCentroidHz, b.spectralCentroidHz);
    EXPECT_EQ(a.secondHarmonicDb, b.secondHarmonicDb);
    EXPECT_NEAR(a.crestDb, 3.0103f, 0.01f);
}

// Loudness of a steady sine: the weighted power of each channel is (A |H(f)|)² / 2, and the two channels add.
struct LoudnessCase
{
    double frequencyHz;
    double sampleRate;
    double amplitude;
    bool rightSilent;
    double toleranceDb;
};

class SineLoudness : public ::testing::TestWithParam<LoudnessCase>
{
};

TEST_P(SineLoudness, FollowsTheWeightingCurve)
{
    const auto& c = GetParam();
    MeterValues values;
    OutputMeters meters(values);
    meters.prepare(c.sampleRate);

    const auto left = sine(c.frequencyHz, c.sampleRate, c.amplitude, static_cast<int>(3.0 * c.sampleRate));
    const std::vector<float> silent(left.size(), 0.0f);
    feed(meters, left, c.rightSilent ? &silent : &left, 512);

    const double gain = kWeightingGain(c.frequencyHz, c.sampleRate);
    const double channels = c.rightSilent ? 1.0 : 2.0;
    const double expected = 10.0 * std::log10(channels * c.amplitude * c.amplitude * gain * gain / 2.0) - 0.691;
    EXPECT_NEAR(values.loudnessLufs.load(), expected, c.toleranceDb)
        << c.frequencyHz << " Hz at " << c.sampleRate << " Hz";
}

INSTANTIATE_TEST_SUITE_P(
    Meters, SineLoudness,
    ::testing::Values(LoudnessCase { 997.0, 48000.0, 1.0, false, 0.02 }, LoudnessCase { 997.0, 48000.0, 1.0, true, 0.02 },
                      LoudnessCase { 25.0, 48000.0, 0.5, false, 0.05 }, LoudnessCase { 60.0, 44100.0, 0.5, false, 0.03 },
                      LoudnessCase { 150.0, 48000.0, 0.5, false, 0.02 }, LoudnessCase { 1500.0, 44100.0, 0.3, false, 0.02 },
                      LoudnessCase { 4000.0, 96000.0, 0.3, false, 0.02 }, LoudnessCase { 8000.0, 48000.0, 0.1, true, 0.02 },
                      LoudnessCase { 15000.0, 44100.0, 0.1, false, 0.02 }, LoudnessCase { 40.0, 96000.0, 0.5, false, 0.05 },
                      LoudnessCase { 5000.0, 22050.0, 0.2, false, 0.02 }));

TEST(OutputMeters, LoudnessWindowSpans400Milliseconds)
{
    constexpr double fs = 48000.0;
    MeterValues values;
    OutputMeters meters(values);
    meters.prepare(fs);

    const auto tone = sine(1000.0, fs, 0.5, 96000);
    feed(meters, tone, &tone, 480);
    const float steady = values.loudnessLufs.load();

    // One block of 300 ms silence leaves a quarter of the window on the tone.
    const std::vector<float> silence(static_cast<std::size_t>(0.3 * fs), 0.0f);
    feed(meters, silence, &silence, static_cast<int>(silence.size()));
    const float published = values.loudnessLufs.load();
    const float measured = steady + (published - steady) / 0.3f; // undo the one smoothing step

    EXPECT_NEAR(measured, steady + 10.0f * std::log10(0.25f), 0.05f);
}

TEST(OutputMeters, SilenceFromPreparationSettlesAtTheFloors)
{
    MeterValues values;
    OutputMeters meters(values);
    meters.prepare(48000.0);

    const std::vector<float> silence(48000, 0.0f);
    feed(meters, silence, &silence, 512);

    EXPECT_NEAR(values.peakLeftDb.load(), -140.0f, 0.01f);
    EXPECT_NEAR(values.rmsLeftDb.load(), -140.0f, 0.01f);
    EXPECT_EQ(values.loudnessLufs.load(), -120.0f);
    EXPECT_EQ(values.spectralCentroidHz.load(), 0.0f);
    EXPECT_EQ(values.secondHarmonicDb.load(), -120.0f);
    EXPECT_EQ(values.crestDb.load(), 0.0f);
}

TEST(OutputMeters, SilenceAfterAToneReturnsToTheFloorsButKeepsTheHarmonicValue)
{
    MeterValues values;
    OutputMeters meters(values);
    meters.prepare(48000.0);

    auto tone = sine(440.0, 48000.0, 0.9, 48000 * 20);
    addSine(tone, 880.0, 48000.0, 0.3);
    feed(meters, tone, &tone, 128);
    const float harmonic = values.secondHarmonicDb.load();
    ASSERT_GT(harmonic, -30.0f);
    ASSERT_GT(values.loudnessLufs.load(), -10.0f);

    const std::vector<float> silence(48000 * 3, 0.0f);
    feed(meters, silence, &silence, 128);

    EXPECT_NEAR(values.peakLeftDb.load(), -140.0f, 0.01f);
    EXPECT_NEAR(values.rmsLeftDb.load(), -140.0f, 0.01f);
    EXPECT_LE(values.loudnessLufs.load(), -119.999f); // at or below the display floor
    EXPECT_NEAR(values.spectralCentroidHz.load(), 0.0f, 1.0e-3f);
    EXPECT_EQ(values.secondHarmonicDb.load(), harmonic);
}

TEST(OutputMeters, PreparationKeepsThePublishedValues)
{
    MeterValues values;
    OutputMeters meters(values);
    meters.prepare(48000.0);
    const auto tone = sine(1000.0, 48000.0, 0.5, 48000);
    feed(meters, tone, &tone, 480);
    const auto before = values.snapshot();

    meters.prepare(96000.0);
    const auto after = values.snapshot();
    EXPECT_EQ(before.peakLeftDb, after.peakLeftDb);
    EXPECT_EQ(before.loudnessLufs, after.loudnessLufs);
    EXPECT_EQ(before.spectralCentroidHz, after.spectralCentroidHz);

    // The next block glides on from there.
    feed(meters, tone, &tone, 480);
    EXPECT_NEAR(values.peakLeftDb.load(), -6.02f, 0.05f);
}

// One bad sample from upstream (a blown-up effect, a host's buffer) must not stick in the filters, the running sum or
// the smoothed values: the meters read the tone again once it is back.
struct BadSampleCase
{
    const char* name;
    float bad;
};

class BadSample : public ::testing::TestWithParam<BadSampleCase>
{
};

TEST_P(BadSample, MetersRecoverAfterANonFiniteSample)
{
    MeterValues values;
    OutputMeters meters(values);
    meters.prepare(48000.0);
    auto tone = sine(440.0, 48000.0, 0.5, 48000 * 2);
    addSine(tone, 880.0, 48000.0, 0.1);
    feed(meters, tone, &tone, 480);
    const auto before = values.snapshot();

    auto broken = tone;
    broken[4000] = GetParam().bad; // inside the next analysis frame
    feed(meters, broken, &broken, 480);
    const auto after = values.snapshot();

    EXPECT_NEAR(after.peakLeftDb, before.peakLeftDb, 0.01f);
    EXPECT_NEAR(after.rmsLeftDb, before.rmsLeftDb, 0.01f);
    EXPECT_NEAR(after.crestDb, before.crestDb, 0.01f);
    EXPECT_NEAR(after.loudnessLufs, before.loudnessLufs, 0.01f);
    EXPECT_NEAR(after.spectralCentroidHz, before.spectralCentroidHz, 0.01f * before.spectralCentroidHz);
    EXPECT_NEAR(after.secondHarmonicDb, before.secondHarmonicDb, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Meters, BadSample,
                         ::testing::Values(BadSampleCase { "nan", std::numeric_limits<float>::quiet_NaN() },
                                           BadSampleCase { "infinity", std::numeric_limits<float>::infinity() }),
                         veltrane::testing::CaseName {});

TEST(OutputMeters, UnpreparedMetersIgnoreBlocks)
{
    MeterValues values;
    OutputMeters meters(values);
    const auto tone = sine(1000.0, 48000.0, 0.5, 4800);
    feed(meters, tone, &tone, 480);
    EXPECT_EQ(values.peakLeftDb.load(), -120.0f);
    EXPECT_EQ(values.loudnessLufs.load(), -120.0f);
}

TEST(OutputMeters, UpdateAllocatesNothingOncePrepared)
{
    if (!veltrane::testing::allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";
    MeterValues values;
    OutputMeters meters(values);
    meters.prepare(44100.0);

    auto signal = sine(196.0, 44100.0, 0.5, 44100 * 4);
    addSine(signal, 392.0, 44100.0, 0.2);
    std::size_t allocations = 0;
    {
        veltrane::testing::ScopedAllocationCount watch;
        // Block sizes from one sample to longer than the analysis frame, so every path runs.
        int pos = 0;
        for (const int block : { 1, 7, 64, 512, 2048, 4096, 10000, 33, 1024, 8192, 16384 })
            for (int repeat = 0; repeat < 4 && pos + block <= static_cast<int>(signal.size()); ++repeat, pos += block)
                meters.update(signal.data() + pos, signal.data() + pos, block);
        allocations = watch.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(values.spectralCentroidHz.load(), 100.0f) << "the spectrum analysis should have run";
}
} // namespace

namespace
{
void* volatile escaped = nullptr;

TEST(AllocationCount, CountsAllocationsOnlyOnItsThread)
{
    if (!veltrane::testing::allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";
    std::atomic<bool> go { false };
    std::thread other([&go] {
        while (!go.load())
            std::this_thread::yield();
        escaped = ::operator new(64);
        ::operator delete(escaped);
    });

    veltrane::testing::ScopedAllocationCount watch;
    escaped = ::operator new(64);
    ::operator delete(escaped);
    go.store(true);
    other.join();
    EXPECT_EQ(watch.count(), 1u);
}
} // namespace
