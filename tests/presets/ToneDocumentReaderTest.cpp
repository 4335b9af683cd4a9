#include "PresetTestSupport.h"

#include "engine/ToneDocument.h"
#include "engine/ToneKeyTables.h"

#include <gtest/gtest.h>

#include <set>

namespace veltrane
{
namespace
{
using testing::parseJson;

// A processor whose every parameter is off its default, so that an untouched parameter is told apart from one
// that the reader reset.
struct Reader : ::testing::Test
{
    void SetUp() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost(0.75f);
        before = testing::snapshot(processor);
    }

    std::set<std::string> changedIds()
    {
        std::set<std::string> changed;
        for (const auto& [id, value] : testing::snapshot(processor))
            if (value != before[id])
                changed.insert(id);
        return changed;
    }

    VeltraneAudioProcessor processor;
    std::map<std::string, float> before;
};

TEST_F(Reader, RefusesAnythingButSchemaOne)
{
    for (const char* text : { R"({"schema_version": 2, "amp": {"gain": 0.1}})",
                              R"({"amp": {"gain": 0.1}})",
                              R"({"schema_version": "1", "amp": {"gain": 0.1}})",
                              R"({"schema_version": true, "amp": {"gain": 0.1}})",
                              R"({"schema_version": 1e300, "amp": {"gain": 0.1}})",
                              R"({"schema_version": 0.5, "amp": {"gain": 0.1}})",
                              R"([1])" })
    {
        testing::HostNotices notices { processor };
        EXPECT_FALSE(applyPresetDocument(processor.parameters, parseJson(text))) << text;
        EXPECT_TRUE(notices.ids.empty()) << text;
    }
    for (const auto& notAnObject : { juce::var(), juce::var("text"), juce::var(1) })
        EXPECT_FALSE(applyPresetDocument(processor.parameters, notAnObject));
    EXPECT_TRUE(changedIds().empty());

    EXPECT_TRUE(applyPresetDocument(processor.parameters, parseJson(R"({"schema_version": 1.0})")));
    EXPECT_TRUE(changedIds().empty()) << "no amp and no effects: nothing to set";
}

TEST_F(Reader, AmpSetsTheModelAndAllSixControls)
{
    testing::HostNotices notices { processor };
    ASSERT_TRUE(applyPresetDocument(processor.parameters,
                                    parseJson(R"({"schema_version": 1, "amp": {"model": "vox_ac30", "gain": 1.7,
                                                  "bass": -2, "treble": 0.25}})")));
    const std::set<std::string> amp { "amp_model", "gain", "bass", "middle", "treble", "presence", "master" };
    EXPECT_EQ(changedIds(), amp);
    EXPECT_EQ(notices.ids, amp);

    auto& p = processor.parameters;
    EXPECT_FLOAT_EQ(p.getParameter("amp_model")->getValue(), 0.2f);
    EXPECT_FLOAT_EQ(p.getParameter("gain")->getValue(), 1.0f); // clamped
    EXPECT_FLOAT_EQ(p.getParameter("bass")->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(p.getParameter("treble")->getValue(), 0.25f);
    for (const char* absent : { "middle", "presence", "master" })
        EXPECT_FLOAT_EQ(p.getParameter(absent)->getValue(), 0.5f) << absent << " is centred, not kept";
}

TEST_F(Reader, ModelNamesOutsideTheTableSelectTheFirstModel)
{
    for (const char* amp : { R"({"model": "unknown"})", R"({"model": "Vox_AC30"})", R"({})" })
    {
        processor.parameters.getParameter("amp_model")->setValueNotifyingHost(0.6f);
        const auto text = juce::String(R"({"schema_version": 1, "amp": )") + amp + "}";
        ASSERT_TRUE(applyPresetDocument(processor.parameters, parseJson(text.toRawUTF8())));
        EXPECT_FLOAT_EQ(processor.parameters.getParameter("amp_model")->getValue(), 0.0f) << amp;
    }
}

TEST_F(Reader, EffectsSetOnlyThePedalsTheyName)
{
    testing::HostNotices notices { processor };
    ASSERT_TRUE(applyPresetDocument(processor.parameters,
                                    parseJson(R"({"schema_version": 1, "effects": {
                                        "chorus": {"mix": 0.4},
                                        "reverb": {"on": true},
                                        "delay": {"on": false, "time_ms": 5000, "feedback": -1, "tone": 0.33333},
                                        "flanger": "not an object",
                                        "fuzz": {"on": true}}})")));
    // The chorus has no "on" and goes off; the reverb keeps its four values.
    const std::set<std::string> named { "fx_chorus_on", "chorus_mix",     "fx_reverb_on",  "fx_delay_on",
                                        "delay_time_ms", "delay_feedback", "delay_tone" };
    EXPECT_EQ(notices.ids, named);
    EXPECT_EQ(changedIds(), named);

    EXPECT_FLOAT_EQ(testing::realOf(processor, "fx_chorus_on"), 0.0f);
    EXPECT_FLOAT_EQ(testing::realOf(processor, "chorus_mix"), 0.4f);
    EXPECT_FLOAT_EQ(testing::realOf(processor, "fx_reverb_on"), 1.0f);
    EXPECT_FLOAT_EQ(testing::realOf(processor, "delay_time_ms"), 2000.0f); // clamped to the range
    EXPECT_FLOAT_EQ(testing::realOf(processor, "delay_feedback"), 0.0f);
    EXPECT_NEAR(testing::realOf(processor, "delay_tone"), 0.3333f, 1.0e-6f); // snapped to the step
}

TEST_F(Reader, ValuesSnapToTheirStep)
{
    ASSERT_TRUE(applyPresetDocument(processor.parameters,
                                    parseJson(R"({"schema_version": 1, "effects": {
                                        "delay": {"time_ms": 400.4}, "tremolo": {"rate_hz": 5.374},
                                        "phaser": {"feedback": 0.9496}}})")));
    EXPECT_NEAR(testing::realOf(processor, "delay_time_ms"), 400.0f, 1.0e-3f);
    EXPECT_NEAR(testing::realOf(processor, "tremolo_rate_hz"), 5.37f, 1.0e-5f);
    EXPECT_NEAR(testing::realOf(processor, "phaser_feedback"), 0.95f, 1.0e-6f);
}

// Members of the wrong type are not guessed at: their parameters stay as they were.
TEST_F(Reader, WrongTypesLeaveTheirParameters)
{
    ASSERT_TRUE(applyPresetDocument(processor.parameters,
                                    parseJson(R"({"schema_version": 1,
                                        "amp": {"model": 3, "gain": "loud", "bass": [0.1], "middle": {},
                                                "treble": true, "presence": 0.2, "master": 0.3},
                                        "effects": {"chorus": {"on": "yes", "mix": "0.4", "depth": null},
                                                    "flanger": {"on": 1, "mix": false}}})")));
    // A JSON null reads as an absent member: the chorus depth stays, an absent amp control would be centred.
    EXPECT_EQ(changedIds(), (std::set<std::string> { "presence", "master" }));
}

TEST_F(Reader, UnknownMembersAreIgnored)
{
    ASSERT_TRUE(applyPresetDocument(processor.parameters,
                                    parseJson(R"({"schema_version": 1, "extra": {"gain": 0},
                                        "effects": {"ds1": {"on": true, "sparkle": 3, "gain": 0.2}}})")));
    EXPECT_EQ(changedIds(), (std::set<std::string> { "fx_ds1_on" }));
}
} // namespace
} // namespace veltrane
