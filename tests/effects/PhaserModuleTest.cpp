#include "effects/PhaserModule.h"

#include "EffectTestSignals.h"
#include "ModuleConformance.h"
#include "ModuleTestHost.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace veltrane::fx
{
namespace
{
using testing::ModuleTestHost;

const bool kConformanceRows = conformance::registerModuleRows({
    "phaser",
    "Phaser",
    "Modulation",
    "",
    "",
    conformance::Channels::stereo,
    /*hasActivate*/ false,
    /*hasLoadLayout*/ false,
    {
        {"phaser.MaxNotch1Freq", "Max Freq", "S", 800.0f, 20.0f, 10000.0f, 1.0f},
        {"phaser.MinNotch1Freq", "Freq", "S", 100.0f, 20.0f, 5000.0f, 1.0f},
        {"phaser.Notch width", "Width", "S", 1000.0f, 10.0f, 5000.0f, 1.0f},
        {"phaser.NotchFreq", "Min Freq", "S", 1.5f, 1.1f, 4.0f, 0.01f},
        {"phaser.VibratoMode", "", "B", 0.0f, 0.0f, 1.0f, 1.0f, {{"direct ", ""}, {" vibrato", ""}}},
        {"phaser.depth", "Depth", "S", 1.0f, 0.0f, 1.0f, 0.01f},
        {"phaser.feedback gain", "Feedback", "S", 0.0f, 0.0f, 1.0f, 0.01f},
        {"phaser.invert", "", "B", 0.0f, 0.0f, 1.0f, 1.0f, {{"linear", ""}, {"invert", ""}}},
        {"phaser.level", "Level", "S", 0.0f, -60.0f, 10.0f, 0.1f},
        {"phaser.lfobpm", "Speed (bpm)", "S", 30.0f, 24.0f, 360.0f, 1.0f},
    }});


constexpr double kPi = 3.141592653589793;

class PhaserDepthZero : public ::testing::TestWithParam<float>
{
};

TEST_P(PhaserDepthZero, OutputIsTheInputAtTheInputGain)
{
    const float levelDb = GetParam();
    ModuleTestHost phaser(makePhaserModule, 48000);
    auto& m = phaser.state<PhaserModule>();
    m.depth = 0.0f;
    m.feedback = 0.95f;
    m.lfoBpm = 360.0f;
    m.level = levelDb;

    const auto inputLeft = testing::noise(8192, 7);
    const auto inputRight = testing::noise(8192, 8);
    auto left = inputLeft;
    auto right = inputRight;
    phaser.process(left, right);
    const float gain = std::pow(10.0f, 0.05f * levelDb);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ(left[i], gain * inputLeft[i]) << i;
        ASSERT_EQ(right[i], gain * inputRight[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, PhaserDepthZero, ::testing::Values(-60.0f, 0.0f, 10.0f));

struct ResponseCase
{
    const char* name;
    std::int32_t rate;
    float depth;
    float feedback;
    float levelDb;
    double relativeTolerance;
};

class PhaserResponse : public ::testing::TestWithParam<ResponseCase>
{
};

// Response of the phaser with its sweep held at `lfo` (1 puts it at the lowest frequencies), from the transfer
// function of four second-order all-pass sections in a loop that feeds the last output back one sample later.
double expectedGain(const ResponseCase& c, double frequency, double lfo)
{
    const double fmin = 100.0, fmax = 800.0, ratio = 1.5, width = 1000.0;
    const double omega = 2.0 * kPi * fmin + kPi * (fmax - fmin) * (1.0 - lfo);
    const double rho = std::exp(-kPi * width / c.rate);
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * frequency / c.rate); // z^-1
    std::complex<double> allPass = 1.0;
    double scale = 1.0 / c.rate;
    for (int s = 0; s < 4; ++s)
    {
        scale *= ratio;
        const double coupling = 2.0 * rho * std::cos(omega * scale);
        allPass *= (rho * rho - coupling * z1 + z1 * z1) / (1.0 - coupling * z1 + rho * rho * z1 * z1);
    }
    const double k = 0.5 * c.depth;
    const double gain = std::pow(10.0, c.levelDb / 20.0);
    return gain * std::abs((1.0 - k) + k * allPass / (1.0 - static_cast<double>(c.feedback) * z1 * allPass));
}

// Gain of each channel for a steady tone, with the sweep held where it starts (a rate of 0 keeps the LFO there: the
// left sweep mid-range, the right at its lowest). A least-squares fit of one sine and one cosine reads the level.
std::array<double, 2> measuredGains(const ResponseCase& c, double frequency)
{
    constexpr std::size_t kSettle = 16384;
    constexpr std::size_t kWindow = 8192;
    constexpr double kAmplitude = 0.25;
    ModuleTestHost phaser(makePhaserModule, c.rate);
    auto& m = phaser.state<PhaserModule>();
    m.depth = c.depth;
    m.feedback = c.feedback;
    m.level = c.levelDb;
    m.lfoBpm = 0.0f;

    std::vector<float> left(kSettle + kWindow), right(kSettle + kWindow);
    for (std::size_t n = 0; n < left.size(); ++n)
        left[n] = right[n] = static_cast<float>(kAmplitude * std::sin(2.0 * kPi * frequency * n / c.rate));
    phaser.process(left, right);

    std::array<double, 2> gains{};
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& out = channel == 0 ? left : right;
        double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
        for (std::size_t n = kSettle; n < kSettle + kWindow; ++n)
        {
            const double angle = 2.0 * kPi * frequency * n / c.rate;
            const double sn = std::sin(angle), cs = std::cos(angle);
            ss += sn * sn;
            sc += sn * cs;
            cc += cs * cs;
            ys += out[n] * sn;
            yc += out[n] * cs;
        }
        const double det = ss * cc - sc * sc;
        const double a = (ys * cc - yc * sc) / det;
        const double b = (yc * ss - ys * sc) / det;
        gains[channel] = std::sqrt(a * a + b * b) / kAmplitude;
    }
    return gains;
}

TEST_P(PhaserResponse, HeldSweepMatchesTheAllPassChain)
{
    const ResponseCase& c = GetParam();
    for (double frequency : {40.0, 90.0, 150.0, 230.0, 340.0, 500.0, 700.0, 1000.0, 1500.0, 2200.0, 3300.0, 5000.0,
                             8000.0, 12000.0})
    {
        const auto gains = measuredGains(c, frequency);
        for (int channel = 0; channel < 2; ++channel)
        {
            const double expected = expectedGain(c, frequency, channel == 0 ? 0.0 : 1.0);
            EXPECT_NEAR(gains[channel], expected, c.relativeTolerance * expected + 1e-4)
                << "channel " << channel << " at " << frequency << " Hz";
        }
    }
}

const ResponseCase kResponseCases[] = {
    // Depth 1: half input, half all-pass, which cancel at the notches.
    {"FullDepth48k", 48000, 1.0f, 0.0f, 0.0f, 0.01},
    // The engine's defaults.
    {"EngineDefaults48k", 48000, 0.6f, 0.4f, 0.0f, 0.01},
    {"StrongFeedback44k", 44100, 1.0f, 0.95f, 0.0f, 0.02},
    {"InputGain96k", 96000, 0.5f, 0.4f, 6.0f, 0.01},
};

INSTANTIATE_TEST_SUITE_P(Phaser, PhaserResponse, ::testing::ValuesIn(kResponseCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PhaserModule, FullDepthCutsFourDeepNotches)
{
    // At depth 1 without feedback the swept copy cancels the input wherever the chain turns it by half a cycle.
    const ResponseCase c{"", 48000, 1.0f, 0.0f, 0.0f, 0.0};
    for (int channel = 0; channel < 2; ++channel)
    {
        const double lfo = channel == 0 ? 0.0 : 1.0;
        std::vector<double> notches;
        double previous = expectedGain(c, 20.0, lfo);
        bool falling = false;
        for (double f = 20.5; f < 20000.0; f += 0.5)
        {
            const double gain = expectedGain(c, f, lfo);
            if (falling && gain > previous)
                notches.push_back(f - 0.5);
            falling = gain < previous;
            previous = gain;
        }
        ASSERT_EQ(notches.size(), 4u) << "channel " << channel;
        for (double notch : notches)
            EXPECT_LT(measuredGains(c, notch)[channel], 0.02) << "channel " << channel << " at " << notch << " Hz";
        // Between the notches the two halves add up again.
        for (std::size_t i = 0; i + 1 < notches.size(); ++i)
            EXPECT_GT(measuredGains(c, std::sqrt(notches[i] * notches[i + 1]))[channel], 0.5)
                << "channel " << channel << " between " << notches[i] << " and " << notches[i + 1] << " Hz";
    }
}
} // namespace
} // namespace veltrane::fx
