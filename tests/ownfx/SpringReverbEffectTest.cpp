#include "OwnFxTestSignals.h"

#include "engine/SpringReverbEffect.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace veltrane
{
namespace
{
EffectSettings::SpringReverb spring(float dwell, float tension, float mix = 1.0f)
{
    EffectSettings::SpringReverb s;
    s.on = true;
    s.dwell = dwell;
    s.tension = tension;
    s.mix = mix;
    return s;
}

std::unique_ptr<SpringReverbEffect> preparedSpring(double sampleRate, const EffectSettings::SpringReverb& s)
{
    auto effect = std::make_unique<SpringReverbEffect>();
    effect->prepare(sampleRate, 512);
    effect->setSettings(s);
    return effect;
}

struct LengthCase
{
    double sampleRate;
    std::array<int, 8> combs;
    std::array<int, 4> allPasses;
};

class SpringLengths : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(SpringLengths, BuffersHoldTheirDelayTimesTruncatedToWholeSamples)
{
    const auto c = GetParam();
    auto effect = preparedSpring(c.sampleRate, spring(0.5f, 0.5f));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(effect->getCombLength(i), c.combs[static_cast<std::size_t>(i)]) << "comb " << i + 1;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(effect->getAllPassLength(i), c.allPasses[static_cast<std::size_t>(i)]) << "all-pass " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SpringLengths,
    ::testing::Values(LengthCase {44100.0, {1309, 1636, 1812, 1927, 1336, 1662, 1847, 1953}, {255, 83, 269, 92}},
                      LengthCase {48000.0, {1425, 1780, 1972, 2097, 1454, 1809, 2011, 2126}, {278, 91, 292, 100}},
                      LengthCase {96000.0, {2851, 3561, 3945, 4195, 2908, 3619, 4022, 4252}, {556, 182, 585, 201}},
                      // At a very low rate the shortest buffers still hold one sample.
                      LengthCase {100.0, {2, 3, 4, 4, 3, 3, 4, 4}, {1, 1, 1, 1}}));

struct MappingCase
{
    float dwell;
    float tension;
    float feedback;
    float damping;
};

class SpringMapping : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(SpringMapping, DwellSetsFeedbackAndTensionSetsDamping)
{
    const auto c = GetParam();
    auto effect = preparedSpring(48000.0, spring(c.dwell, c.tension));
    EXPECT_NEAR(effect->getCombFeedback(), c.feedback, 1e-6f);
    EXPECT_NEAR(effect->getCombDamping(), c.damping, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Rows, SpringMapping,
                         ::testing::Values(MappingCase {0.0f, 0.0f, 0.5f, 0.7f}, MappingCase {1.0f, 1.0f, 0.94f, 0.1f},
                                           MappingCase {0.5f, 0.5f, 0.72f, 0.4f}, MappingCase {-0.5f, 1.8f, 0.5f, 0.1f},
                                           MappingCase {3.0f, -2.0f, 0.94f, 0.7f}));

TEST(Spring, AnImpulseFirstReturnsAfterEachSidesShortestComb)
{
    auto effect = preparedSpring(48000.0, spring(0.5f, 0.5f));
    std::vector<float> left(4000, 0.0f), right(4000, 0.0f);
    left[0] = 1.0f;
    right[10] = 1.0f;
    testing::processInBlocks(*effect, left, right, 512);

    const auto firstNonZero = [](const std::vector<float>& v)
    {
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i] != 0.0f)
                return static_cast<int>(i);
        return -1;
    };
    EXPECT_EQ(firstNonZero(left), 1425);
    EXPECT_EQ(firstNonZero(right), 10 + 1454);
    // A quarter of the comb's echo, halved and negated by each all-pass.
    EXPECT_FLOAT_EQ(left[1425], 0.0625f);
    EXPECT_FLOAT_EQ(right[10 + 1454], 0.0625f);
}

TEST(Spring, TheChannelsRingSeparately)
{
    auto effect = preparedSpring(48000.0, spring(0.9f, 0.5f));
    auto left = testing::testSignal(48000, 48000.0, 4);
    std::vector<float> right(left.size(), 0.0f);
    testing::processInBlocks(*effect, left, right, 512);
    for (float s : right)
        ASSERT_EQ(s, 0.0f);
    EXPECT_GT(testing::rms(left, 0, left.size()), 0.01);
}

double tailEnergy(float dwell, float tension, std::size_t from, std::size_t to, bool differenced)
{
    auto effect = preparedSpring(48000.0, spring(dwell, tension));
    auto left = testing::testSignal(4800, 48000.0, 9);
    left.resize(to, 0.0f);
    std::vector<float> right(left.size(), 0.0f);
    testing::processInBlocks(*effect, left, right, 512);
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
    {
        const double s = differenced ? static_cast<double>(left[i]) - left[i - 1] : left[i];
        sum += s * s;
    }
    return sum;
}

TEST(Spring, MoreDwellRingsLongerAndMoreTensionRingsBrighter)
{
    // Half a second after the burst, full dwell has far more left than none.
    EXPECT_GT(tailEnergy(1.0f, 0.5f, 28800, 38400, false), 100.0 * tailEnergy(0.0f, 0.5f, 28800, 38400, false));

    // Brightness as the share of the tail's energy in its sample-to-sample changes.
    const auto brightness = [](float tension)
    { return tailEnergy(0.7f, tension, 9600, 19200, true) / tailEnergy(0.7f, tension, 9600, 19200, false); };
    EXPECT_GT(brightness(1.0f), 2.0 * brightness(0.0f));
}

TEST(Spring, PrepareAtTheSameRateKeepsTheTailInTheBuffers)
{
    auto effect = preparedSpring(48000.0, spring(0.8f, 0.5f));
    auto left = testing::testSignal(4800, 48000.0, 12), right = testing::testSignal(4800, 48000.0, 13);
    testing::processInBlocks(*effect, left, right, 512);

    effect->prepare(48000.0, 512);
    std::vector<float> silentLeft(4800, 0.0f), silentRight(4800, 0.0f);
    testing::processInBlocks(*effect, silentLeft, silentRight, 512);
    EXPECT_GT(testing::rms(silentLeft, 0, silentLeft.size()), 1e-3);

    // A fresh reverb given the same silence stays silent, so the sound above is the kept tail.
    auto fresh = preparedSpring(48000.0, spring(0.8f, 0.5f));
    std::vector<float> freshLeft(4800, 0.0f), freshRight(4800, 0.0f);
    testing::processInBlocks(*fresh, freshLeft, freshRight, 512);
    EXPECT_EQ(testing::rms(freshLeft, 0, freshLeft.size()), 0.0);
}
} // namespace
} // namespace veltrane
