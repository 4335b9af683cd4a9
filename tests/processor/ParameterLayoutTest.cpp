#include "engine/ParameterTable.h"
#include "engine/VeltraneAudioProcessor.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
// The host-visible layout, written out independently of the table the code builds it from.
struct ExpectedParameter
{
    const char* id;
    const char* name;
    char kind; // 'c' choice, 's' switch, 'f' float
    float start, end, interval, def;
};

constexpr float u = 0.0001f;
const ExpectedParameter expectedLayout[] = {
    { "amp_model", "Amp Model", 'c', 0, 5, 1, 0 },
    { "input_source", "Input Source", 'c', 0, 2, 1, 2 },
    { "gain", "Gain", 'f', 0, 1, u, 0.4f },
    { "bass", "Bass", 'f', 0, 1, u, 0.5f },
    { "middle", "Middle", 'f', 0, 1, u, 0.5f },
    { "treble", "Treble", 'f', 0, 1, u, 0.5f },
    { "presence", "Presence", 'f', 0, 1, u, 0.5f },
    { "master", "Master", 'f', 0, 1, u, 0.5f },
    { "fx_reverb_on", "Reverb", 's', 0, 1, 1, 0 },
    { "fx_delay_on", "Delay", 's', 0, 1, 1, 0 },
    { "fx_chorus_on", "Chorus", 's', 0, 1, 1, 0 },
    { "fx_phaser_on", "Phaser", 's', 0, 1, 1, 0 },
    { "fx_tremolo_on", "Tremolo", 's', 0, 1, 1, 0 },
    { "fx_overdrive_on", "Overdrive", 's', 0, 1, 1, 0 },
    { "fx_compressor_on", "Compressor", 's', 0, 1, 1, 0 },
    { "fx_noise_gate_on", "Noise Gate", 's', 0, 1, 1, 0 },
    { "fx_env_filter_on", "Envelope", 's', 0, 1, 1, 0 },
    { "fx_flanger_on", "Flanger", 's', 0, 1, 1, 0 },
    { "fx_rotary_on", "Rotary", 's', 0, 1, 1, 0 },
    { "fx_fuzz_face_on", "Fuzz Face", 's', 0, 1, 1, 0 },
    { "fx_ds1_on", "DS-1", 's', 0, 1, 1, 0 },
    { "fx_spring_reverb_on", "Spring Reverb", 's', 0, 1, 1, 0 },
    { "fx_univibe_on", "Univibe", 's', 0, 1, 1, 0 },
    { "reverb_mix", "Reverb Mix", 'f', 0, 1, u, 0.3f },
    { "reverb_decay_s", "Reverb Decay", 'f', 0.1f, 15, 0.01f, 2.0f },
    { "reverb_predelay_ms", "Reverb PreDelay", 'f', 20, 100, 1, 40 },
    { "reverb_damping", "Reverb Damping", 'f', 0, 1, u, 0.4f },
    { "delay_mix", "Delay Mix", 'f', 0, 1, u, 0.3f },
    { "delay_time_ms", "Delay Time", 'f', 10, 2000, 1, 400 },
    { "delay_feedback", "Delay Feedback", 'f', 0, 0.95f, 0.001f, 0.35f },
    { "delay_tone", "Delay Tone", 'f', 0, 1, u, 0.7f },
    { "chorus_mix", "Chorus Mix", 'f', 0, 1, u, 0.4f },
    { "chorus_rate_hz", "Chorus Rate", 'f', 0.05f, 10, 0.01f, 1.0f },
    { "chorus_depth", "Chorus Depth", 'f', 0, 1, u, 0.45f },
    { "phaser_mix", "Phaser Mix", 'f', 0, 1, u, 0.5f },
    { "phaser_rate_hz", "Phaser Rate", 'f', 0.05f, 10, 0.01f, 0.5f },
    { "phaser_depth", "Phaser Depth", 'f', 0, 1, u, 0.6f },
    { "phaser_feedback", "Phaser Feedback", 'f', 0, 0.95f, 0.001f, 0.4f },
    { "tremolo_depth", "Tremolo Depth", 'f', 0, 1, u, 0.6f },
    { "tremolo_rate_hz", "Tremolo Rate", 'f', 0.5f, 20, 0.01f, 5.0f },
    { "tremolo_mix", "Tremolo Mix", 'f', 0, 1, u, 1.0f },
    { "od_drive", "OD Drive", 'f', 0, 1, u, 0.45f },
    { "od_tone", "OD Tone", 'f', 0, 1, u, 0.5f },
    { "od_level", "OD Level", 'f', 0, 1, u, 0.6f },
    { "fuzz_face_fuzz", "Fuzz Face Fuzz", 'f', 0, 1, u, 0.7f },
    { "fuzz_face_drive", "Fuzz Face Drive", 'f', 0, 1, u, 0.5f },
    { "fuzz_face_level", "Fuzz Face Level", 'f', 0, 1, u, 0.5f },
    { "ds1_drive", "DS-1 Drive", 'f', 0, 1, u, 0.55f },
    { "ds1_tone", "DS-1 Tone", 'f', 0, 1, u, 0.6f },
    { "ds1_level", "DS-1 Level", 'f', 0, 1, u, 0.6f },
    { "comp_threshold", "Comp Threshold", 'f', 0, 1, u, 0.3f },
    { "comp_ratio", "Comp Ratio", 'f', 0, 1, u, 0.3f },
    { "comp_attack", "Comp Attack", 'f', 0, 1, u, 0.2f },
    { "noise_gate_threshold", "Gate Threshold", 'f', 0, 1, u, 0.08f },
    { "noise_gate_ratio", "Gate Ratio", 'f', 0, 1, u, 0.5f },
    { "noise_gate_attack", "Gate Attack", 'f', 0, 1, u, 0.1f },
    { "noise_gate_release", "Gate Release", 'f', 0, 1, u, 0.4f },
    { "env_sensitivity", "Env Sens", 'f', 0, 1, u, 0.55f },
    { "env_range", "Env Range", 'f', 0, 1, u, 0.6f },
    { "env_mix", "Env Mix", 'f', 0, 1, u, 0.6f },
    { "flanger_rate_hz", "Flanger Rate", 'f', 0.05f, 10, 0.01f, 0.4f },
    { "flanger_depth", "Flanger Depth", 'f', 0, 1, u, 0.8f },
    { "flanger_feedback", "Flanger Feedback", 'f', 0, 0.95f, 0.001f, 0.5f },
    { "flanger_mix", "Flanger Mix", 'f', 0, 1, u, 0.5f },
    { "rotary_speed", "Rotary Speed", 'f', 0, 1, u, 0.0f },
    { "rotary_balance", "Rotary Balance", 'f', 0, 1, u, 0.5f },
    { "rotary_mix", "Rotary Mix", 'f', 0, 1, u, 0.5f },
    { "spring_mix", "Spring Mix", 'f', 0, 1, u, 0.3f },
    { "spring_tension", "Spring Tension", 'f', 0, 1, u, 0.5f },
    { "spring_dwell", "Spring Dwell", 'f', 0, 1, u, 0.5f },
    { "univibe_rate_hz", "Univibe Rate", 'f', 0.1f, 10, 0.01f, 4.0f },
    { "univibe_depth", "Univibe Depth", 'f', 0, 1, u, 0.6f },
    { "univibe_mix", "Univibe Mix", 'f', 0, 1, u, 0.5f },
};

class ParameterLayoutTest : public ::testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite() { processor = std::make_unique<VeltraneAudioProcessor>(); }
    static void TearDownTestSuite() { processor.reset(); }
    static std::unique_ptr<VeltraneAudioProcessor> processor;
};
std::unique_ptr<VeltraneAudioProcessor> ParameterLayoutTest::processor;

TEST(ParameterLayout, HostSeesSeventyThreeParametersInOrder)
{
    VeltraneAudioProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ(params.size(), 73);
    ASSERT_EQ(std::size(expectedLayout), 73u);
    for (int i = 0; i < params.size(); ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(params[i]);
        ASSERT_NE(withId, nullptr);
        EXPECT_EQ(withId->getParameterID(), expectedLayout[i].id) << "index " << i;
        EXPECT_EQ(withId->getVersionHint(), 1);
    }
}

TEST_P(ParameterLayoutTest, RowMatchesLayout)
{
    const auto& row = expectedLayout[GetParam()];
    auto* p = processor->parameters.getParameter(row.id);
    ASSERT_NE(p, nullptr) << row.id;
    EXPECT_EQ(p->getName(100), row.name);
    EXPECT_TRUE(p->isAutomatable());
    EXPECT_EQ(p->getLabel(), "");

    const auto& range = p->getNormalisableRange();
    EXPECT_FLOAT_EQ(range.start, row.start) << row.id;
    EXPECT_FLOAT_EQ(range.end, row.end) << row.id;
    EXPECT_FLOAT_EQ(range.skew, 1.0f) << row.id;
    EXPECT_FALSE(range.symmetricSkew);
    EXPECT_FLOAT_EQ(p->convertFrom0to1(p->getDefaultValue()), row.def) << row.id;
    EXPECT_FLOAT_EQ(processor->parameters.getRawParameterValue(row.id)->load(), row.def) << row.id;

    switch (row.kind)
    {
        case 'c':
            EXPECT_NE(dynamic_cast<juce::AudioParameterChoice*>(p), nullptr);
            break;
        case 's':
            EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(p), nullptr);
            break;
        default:
            ASSERT_NE(dynamic_cast<juce::AudioParameterFloat*>(p), nullptr);
            EXPECT_FLOAT_EQ(range.interval, row.interval) << row.id;
            // The default lies on the interval grid.
            EXPECT_FLOAT_EQ(range.snapToLegalValue(row.def), row.def) << row.id;
    }
}

INSTANTIATE_TEST_SUITE_P(AllParameters, ParameterLayoutTest, ::testing::Range(0, 73),
                         [](const ::testing::TestParamInfo<int>& row) { return std::string(expectedLayout[row.param].id); });

TEST(ParameterLayout, ChoiceItemsAndNormalisedMapping)
{
    VeltraneAudioProcessor processor;
    auto* amp = dynamic_cast<juce::AudioParameterChoice*>(processor.parameters.getParameter("amp_model"));
    auto* input = dynamic_cast<juce::AudioParameterChoice*>(processor.parameters.getParameter("input_source"));
    ASSERT_NE(amp, nullptr);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(amp->choices, juce::StringArray({ "Clean Fender", "Vox AC30", "Marshall Plexi", "Modern Hi-Gain",
                                                 "Fuzz", "Indie Warmth" }));
    EXPECT_EQ(input->choices, juce::StringArray({ "Left", "Right", "Both (sum)" }));

    struct Case { juce::AudioParameterChoice* param; float normalised; int index; };
    for (const auto& c : { Case { amp, 0.4f, 2 }, Case { amp, 1.0f, 5 }, Case { amp, 0.6f, 3 },
                           Case { amp, 0.0f, 0 }, Case { input, 0.5f, 1 }, Case { input, 1.0f, 2 } })
    {
        c.param->setValueNotifyingHost(c.normalised);
        EXPECT_EQ(c.param->getIndex(), c.index) << c.param->getParameterID() << " at " << c.normalised;
    }
}

TEST(ParameterLayout, PlainValuesSnapAndClamp)
{
    VeltraneAudioProcessor processor;
    struct Case { const char* id; float plain; float stored; };
    const Case cases[] = {
        { "delay_feedback", 1.0f, 0.95f },   { "reverb_predelay_ms", 40.4f, 40.0f },
        { "univibe_rate_hz", 0.05f, 0.1f },  { "gain", 0.12347f, 0.1235f },
        { "delay_time_ms", 2500.0f, 2000.0f }, { "tremolo_rate_hz", 0.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        auto* p = processor.parameters.getParameter(c.id);
        ASSERT_NE(p, nullptr);
        p->setValueNotifyingHost(p->convertTo0to1(c.plain));
        EXPECT_NEAR(processor.parameters.getRawParameterValue(c.id)->load(), c.stored, 1e-6f) << c.id;
    }
}

TEST(ParameterLayout, TableAndProcessorAgree)
{
    // The table is what the rest of the system reads: the processor must expose exactly it.
    VeltraneAudioProcessor processor;
    for (const auto& entry : parameterTable())
        EXPECT_NE(processor.parameters.getParameter(entry.id), nullptr) << entry.id;
    EXPECT_EQ(findParameterSpec("no_such_parameter"), nullptr);
}
} // namespace
} // namespace veltrane
