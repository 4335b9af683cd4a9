#include "engine/InputRamp.h"
#include "engine/NoiseGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane
{
namespace
{
constexpr double rate = 48000.0;

float dbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

// Feeds a steady level (a square wave at that amplitude, so |x| is constant) and returns the last gain.
float settleAt(NoiseGate& gate, float levelDb, int samples = 48000)
{
    std::vector<float> block(static_cast<size_t>(samples));
    const float a = dbToGain(levelDb);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = (i % 2 == 0) ? a : -a;
    gate.process(block.data(), samples, 0);
    return gate.channels[0].gain;
}

TEST(NoiseGate, ControlMapping)
{
    struct Case { float threshold, ratio, attack, release; float openDb, closeDb, ratioOut, attackMs, releaseMs; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, -60.0f, -65.0f, 1.5f, 0.1f, 5.0f },
        { 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, -5.0f, 20.0f, 50.0f, 500.0f },
        { 0.5f, 0.5f, 0.5f, 0.5f, -30.0f, -35.0f, 10.75f, 25.05f, 252.5f },
        { -1.0f, 2.0f, -3.0f, 9.0f, -60.0f, -65.0f, 20.0f, 0.1f, 500.0f }, // out-of-range controls clamp
    };
    for (const auto& c : cases)
    {
        NoiseGate gate;
        gate.prepare(rate);
        gate.setControls(c.threshold, c.ratio, c.attack, c.release);
        EXPECT_NEAR(gate.openThresholdDb, c.openDb, 1e-4f);
        EXPECT_NEAR(gate.closeThresholdDb, c.closeDb, 1e-4f);
        EXPECT_NEAR(gate.ratio, c.ratioOut, 1e-4f);
        EXPECT_FLOAT_EQ(gate.attackCoeff, 1.0f - std::exp(-1.0f / (c.attackMs * 0.001f * float(rate))));
        EXPECT_FLOAT_EQ(gate.releaseCoeff, 1.0f - std::exp(-1.0f / (c.releaseMs * 0.001f * float(rate))));
    }
}

TEST(NoiseGate, PrepareStartsClosedFromSilenceWithProvisionalTimes)
{
    NoiseGate gate;
    gate.channels[1] = { 0.5f, 0.7f, true };
    gate.prepare(rate);
    EXPECT_FLOAT_EQ(gate.attackCoeff, NoiseGate::coefficientFor(0.0005f, rate));
    EXPECT_FLOAT_EQ(gate.releaseCoeff, NoiseGate::coefficientFor(0.050f, rate));
    EXPECT_FLOAT_EQ(gate.envelopeAttackCoeff, NoiseGate::coefficientFor(0.010f, rate));
    EXPECT_FLOAT_EQ(gate.envelopeReleaseCoeff, NoiseGate::coefficientFor(0.050f, rate));
    for (const auto& c : gate.channels)
    {
        EXPECT_EQ(c.envelope, 0.0f);
        EXPECT_EQ(c.gain, 0.0f);
        EXPECT_FALSE(c.open);
    }
}

TEST(NoiseGate, ExpansionBelowThresholdAndFloor)
{
    NoiseGate gate;
    gate.prepare(rate);
    gate.setControls(0.0f, 1.0f, 0.0f, 0.0f); // open -60 dBFS, ratio 20
    // -70 dBFS: 10^(19 * 10 / -20) = 3.2e-10, limited to 1e-5.
    EXPECT_NEAR(settleAt(gate, -70.0f), 0.00001f, 1e-7f);
    EXPECT_FALSE(gate.channels[0].open);

    NoiseGate gentle;
    gentle.prepare(rate);
    gentle.setControls(0.0f, 0.0f, 0.0f, 0.0f); // ratio 1.5: -66 dBFS is 6 dB under, so 0.5 * 6 = 3 dB down
    EXPECT_NEAR(settleAt(gentle, -66.0f), dbToGain(-3.0f), 2e-3f);
}

TEST(NoiseGate, HysteresisBetweenOpenAndCloseLevels)
{
    NoiseGate gate;
    gate.prepare(rate);
    gate.setControls(0.0f, 1.0f, 0.0f, 0.0f);

    EXPECT_NEAR(settleAt(gate, -40.0f), 1.0f, 1e-4f);
    EXPECT_TRUE(gate.channels[0].open);
    // -62 dBFS lies between the close level (-65) and the open level (-60): an open gate stays open...
    EXPECT_NEAR(settleAt(gate, -62.0f), 1.0f, 1e-4f);
    EXPECT_TRUE(gate.channels[0].open);
    // ...and closes once the follower falls below -65 dBFS.
    settleAt(gate, -80.0f);
    EXPECT_FALSE(gate.channels[0].open);
    // A closed gate does not open at -62 dBFS either.
    settleAt(gate, -62.0f);
    EXPECT_FALSE(gate.channels[0].open);
    EXPECT_NEAR(gate.channels[0].gain, dbToGain(-38.0f), 1e-3f) << "2 dB under the knee, ratio 20: 38 dB down";
}

TEST(NoiseGate, ChannelsKeepSeparateState)
{
    NoiseGate gate;
    gate.prepare(rate);
    gate.setControls(0.5f, 1.0f, 0.0f, 0.0f);
    std::vector<float> loud(4800, 0.5f), quiet(4800, 0.0001f);
    gate.process(loud.data(), int(loud.size()), 0);
    gate.process(quiet.data(), int(quiet.size()), 1);
    EXPECT_TRUE(gate.channels[0].open);
    EXPECT_FALSE(gate.channels[1].open);
}

TEST(InputRamp, RampsOverItsLengthAndStopsAtTarget)
{
    InputRamp ramp;
    ramp.prepare(44100.0, true);
    ASSERT_EQ(ramp.length, 882);
    EXPECT_EQ(ramp.current, 0.0f);

    ramp.setTarget(1.0f);
    float previous = 0.0f;
    for (int i = 0; i < 881; ++i)
    {
        const float g = ramp.next();
        ASSERT_GT(g, previous) << i;
        ASSERT_LT(g, 1.0f) << i;
        previous = g;
    }
    EXPECT_EQ(ramp.next(), 1.0f) << "the 882nd sample lands exactly on the target";
    EXPECT_EQ(ramp.next(), 1.0f);

    // The same target again starts no new ramp.
    ramp.setTarget(1.0f);
    EXPECT_EQ(ramp.stepsLeft, 0);

    ramp.setTarget(0.0f);
    for (int i = 0; i < 881; ++i)
        ASSERT_GT(ramp.next(), 0.0f) << i;
    EXPECT_EQ(ramp.next(), 0.0f);

    InputRamp tiny;
    tiny.prepare(40.0, true); // length 0: jumps
    tiny.setTarget(1.0f);
    EXPECT_EQ(tiny.current, 1.0f);
    EXPECT_EQ(tiny.next(), 1.0f);
}
} // namespace
} // namespace veltrane
