#include "engine/EngineSettingsMap.h"
#include "engine/ParameterTable.h"
#include "engine/VeltraneAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace veltrane
{
namespace
{
void runOneBlock(VeltraneAudioProcessor& p)
{
    juce::AudioBuffer<float> b(2, 64);
    b.clear();
    juce::MidiBuffer midi;
    p.processBlock(b, midi);
}

void setPlain(VeltraneAudioProcessor& p, const char* id, float plain)
{
    auto* param = p.parameters.getParameter(id);
    ASSERT_NE(param, nullptr) << id;
    param->setValueNotifyingHost(param->convertTo0to1(plain));
}

struct SyncFixture : ::testing::Test
{
    VeltraneAudioProcessor p;
    void SetUp() override { p.prepareToPlay(48000.0, 64); }
    const EffectSettings& effects() const { return p.toneEngine->getEffectSettings(); }
    const AmpSettings& amp() const { return p.toneEngine->getAmpSettings(); }
};

// Every pedal field at both ends of its range and in between reaches the engine in the parameter's own units.
TEST_F(SyncFixture, EveryPedalValueReachesTheEngineInPlainUnits)
{
    for (const auto& row : effectSettingRows())
    {
        const auto* entry = findParameterSpec(row.parameterId);
        ASSERT_NE(entry, nullptr) << row.parameterId;
        if (row.isSwitch)
        {
            for (bool on : { true, false })
            {
                setPlain(p, row.parameterId, on ? 1.0f : 0.0f);
                runOneBlock(p);
                EXPECT_EQ(row.toggle(const_cast<EffectSettings&>(effects())), on) << row.parameterId;
            }
            continue;
        }
        for (float fraction : { 0.0f, 0.37f, 1.0f })
        {
            const float plain = entry->start + fraction * (entry->end - entry->start);
            setPlain(p, row.parameterId, plain);
            runOneBlock(p);
            const float expected = p.parameters.getRawParameterValue(row.parameterId)->load();
            EXPECT_NEAR(expected, plain, entry->interval) << row.parameterId;
            EXPECT_FLOAT_EQ(row.number(const_cast<EffectSettings&>(effects())), expected) << row.parameterId;
        }
    }
    EXPECT_FLOAT_EQ(effects().delay.timeMs, 2000.0f) << "the last row set delay_time_ms to its top";
}

TEST_F(SyncFixture, EveryFieldIsMappedOnceAndDefaultsMatchTheParameters)
{
    // Sixty fields: no parameter feeds two fields and every field has a parameter whose default is its fill value.
    std::set<std::string> ids;
    for (const auto& row : effectSettingRows())
    {
        EXPECT_TRUE(ids.insert(row.parameterId).second) << row.parameterId;
        EXPECT_NE(findParameterSpec(row.parameterId), nullptr) << row.parameterId;
    }
    EXPECT_EQ(ids.size(), 60u);
    EXPECT_EQ(ids.count("fx_noise_gate_on"), 0u);

    runOneBlock(p);
    EXPECT_FLOAT_EQ(effects().envelopeFilter.sensitivity, 0.55f) << "the parameter default, not the record's 0.5";
    EXPECT_FLOAT_EQ(effects().delay.timeMs, 400.0f);
    EXPECT_FALSE(effects().reverb.on);
}

TEST_F(SyncFixture, AmpControlsAreNormalisedAndTheModelIsAnIndex)
{
    struct Case { const char* id; float normalised; };
    for (const auto& c : { Case { "gain", 0.0f }, Case { "gain", 1.0f }, Case { "bass", 0.25f },
                           Case { "middle", 0.75f }, Case { "treble", 0.1f }, Case { "presence", 0.9f },
                           Case { "master", 0.6f } })
    {
        p.parameters.getParameter(c.id)->setValueNotifyingHost(c.normalised);
        runOneBlock(p);
        const auto& a = amp();
        const float got = std::strcmp(c.id, "gain") == 0     ? a.gain
                          : std::strcmp(c.id, "bass") == 0   ? a.bass
                          : std::strcmp(c.id, "middle") == 0 ? a.middle
                          : std::strcmp(c.id, "treble") == 0 ? a.treble
                          : std::strcmp(c.id, "presence") == 0 ? a.presence
                                                               : a.master;
        EXPECT_NEAR(got, c.normalised, 1e-4f) << c.id;
    }

    for (int index = 0; index < 6; ++index)
    {
        p.parameters.getParameter("amp_model")->setValueNotifyingHost(float(index) / 5.0f);
        runOneBlock(p);
        EXPECT_EQ(amp().ampModel, index);
        EXPECT_EQ(p.toneEngine->getBuiltAmpModel(), index) << "the block that brings a new model rebuilds for it";
    }
    p.parameters.getParameter("amp_model")->setValueNotifyingHost(0.6f);
    runOneBlock(p);
    EXPECT_EQ(amp().ampModel, 3);
}

TEST_F(SyncFixture, SwitchAtExactlyHalfCountsAsOn)
{
    // A host may write any normalised value to a switch; the plain value 0.5 is the edge.
    auto* sw = p.parameters.getParameter("fx_chorus_on");
    sw->setValueNotifyingHost(0.5f);
    runOneBlock(p);
    EXPECT_EQ(effects().chorus.on, p.parameters.getRawParameterValue("fx_chorus_on")->load() >= 0.5f);
    EXPECT_TRUE(effects().chorus.on);
    sw->setValueNotifyingHost(0.49f);
    runOneBlock(p);
    EXPECT_FALSE(effects().chorus.on);
}

TEST_F(SyncFixture, GateSettingsFollowTheirControls)
{
    struct Case { float threshold, ratio, attack, release; float openDb, ratioOut, attackMs, releaseMs; };
    for (const auto& c : { Case { 0, 0, 0, 1, -60, 1.5f, 0.1f, 500 }, Case { 1, 1, 1, 0, 0, 20, 50, 5 } })
    {
        setPlain(p, "noise_gate_threshold", c.threshold);
        setPlain(p, "noise_gate_ratio", c.ratio);
        setPlain(p, "noise_gate_attack", c.attack);
        setPlain(p, "noise_gate_release", c.release);
        runOneBlock(p);
        EXPECT_FLOAT_EQ(p.noiseGate.openThresholdDb, c.openDb);
        EXPECT_FLOAT_EQ(p.noiseGate.closeThresholdDb, c.openDb - 5.0f);
        EXPECT_FLOAT_EQ(p.noiseGate.ratio, c.ratioOut);
        EXPECT_FLOAT_EQ(p.noiseGate.attackCoeff, NoiseGate::coefficientFor(c.attackMs * 0.001f, 48000.0));
        EXPECT_FLOAT_EQ(p.noiseGate.releaseCoeff, NoiseGate::coefficientFor(c.releaseMs * 0.001f, 48000.0));
    }
}
} // namespace
} // namespace veltrane
