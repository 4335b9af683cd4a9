// The soft clip curve, the gain laws of the input and master controls, and the makeup gain per model.

#include "engine/GainStaging.h"
#include "engine/MakeupGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrane
{
namespace
{
struct ClipCase
{
    float in;
    float out;
    float tolerance;
};

class SoftClipCurve : public ::testing::TestWithParam<ClipCase>
{
};

TEST_P(SoftClipCurve, MapsSample)
{
    const auto& c = GetParam();
    EXPECT_NEAR(softClip(c.in), c.out, c.tolerance) << "input " << c.in;
}

// 0.92 + 0.08 * tanh(0.08 / 0.08) = 0.98093 for a full-scale sample.
INSTANTIATE_TEST_SUITE_P(Curve, SoftClipCurve,
                         ::testing::Values(ClipCase {-0.5f, -0.5f, 0.0f}, ClipCase {0.3f, 0.3f, 0.0f},
                                           ClipCase {0.92f, 0.92f, 0.0f}, ClipCase {-0.92f, -0.92f, 0.0f},
                                           ClipCase {1.0f, 0.98093f, 1e-5f}, ClipCase {-1.0f, -0.98093f, 1e-5f},
                                           ClipCase {5.0f, 1.0f, 1e-6f}, ClipCase {-5.0f, -1.0f, 1e-6f},
                                           ClipCase {0.0f, 0.0f, 0.0f}));

TEST(SoftClipCurve, RisesSmoothlyAndNeverPassesFullScale)
{
    float previous = softClip(0.0f);
    for (float x = 0.001f; x < 100.0f; x *= 1.01f)
    {
        const float y = softClip(x);
        ASSERT_GE(y, previous) << "at " << x;
        ASSERT_LE(y, 1.0f) << "at " << x;
        ASSERT_EQ(softClip(-x), -y) << "at " << x;
        previous = y;
    }
    // No kink at the knee: the slope just above it is still about 1.
    EXPECT_NEAR((softClip(0.9201f) - softClip(0.92f)) / 0.0001f, 1.0f, 0.01f);
}

struct GainLawCase
{
    float control;
    float inputDb;
    float masterDb;
};

class ControlGainLaw : public ::testing::TestWithParam<GainLawCase>
{
};

TEST_P(ControlGainLaw, Decibels)
{
    const auto& c = GetParam();
    EXPECT_NEAR(inputGainDb(c.control), c.inputDb, 1e-4f);
    EXPECT_NEAR(masterGainDb(c.control), c.masterDb, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Range, ControlGainLaw,
                         ::testing::Values(GainLawCase {0.0f, -20.0f, -40.0f}, GainLawCase {0.5f, 0.0f, 0.0f},
                                           GainLawCase {1.0f, 20.0f, 40.0f}, GainLawCase {0.4f, -4.0f, -8.0f}));

TEST(ControlGainLaw, DecibelsToFactor)
{
    EXPECT_FLOAT_EQ(decibelsToGain(0.0f), 1.0f);
    EXPECT_NEAR(decibelsToGain(20.0f), 10.0f, 1e-5f);
    EXPECT_NEAR(decibelsToGain(-40.0f), 0.01f, 1e-8f);
}

TEST(MakeupGain, TablePerModel)
{
    const float noOverride = std::numeric_limits<float>::quiet_NaN();
    const float expected[] = {27.0f, 0.0f, 11.0f, 0.0f, 1.0f, 17.0f, 0.0f, 0.0f};
    for (std::uint8_t model = 0; model < 8; ++model)
        EXPECT_EQ(makeupGainDb(model, noOverride), expected[model]) << "model " << int(model);
    EXPECT_EQ(makeupGainDb(255, noOverride), 0.0f);
}

TEST(MakeupGain, OverrideReplacesEveryModel)
{
    for (std::uint8_t model = 0; model < 8; ++model)
    {
        EXPECT_EQ(makeupGainDb(model, 6.0f), 6.0f);
        EXPECT_EQ(makeupGainDb(model, 0.0f), 0.0f);
    }
}

struct OverrideTextCase
{
    const char* text;
    float expected; // NaN: no override
};

class MakeupOverrideText : public ::testing::TestWithParam<OverrideTextCase>
{
};

TEST_P(MakeupOverrideText, Reads)
{
    const auto& c = GetParam();
    const float value = parseMakeupOverride(c.text);
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(value));
    else
        EXPECT_FLOAT_EQ(value, c.expected) << "text \"" << c.text << "\"";
}

INSTANTIATE_TEST_SUITE_P(Texts, MakeupOverrideText,
                         ::testing::Values(OverrideTextCase {nullptr, std::numeric_limits<float>::quiet_NaN()},
                                           OverrideTextCase {"6", 6.0f}, OverrideTextCase {"", 0.0f},
                                           OverrideTextCase {"abc", 0.0f}, OverrideTextCase {"-3.5", -3.5f},
                                           OverrideTextCase {"  12.25", 12.25f}, OverrideTextCase {"1e1", 10.0f}));
} // namespace
} // namespace veltrane
