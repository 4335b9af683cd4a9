#include "PresetTestSupport.h"

#include "engine/IsoTimestamp.h"
#include "engine/ToneDocument.h"
#include "engine/ToneKeyTables.h"

#include <gtest/gtest.h>

#include <regex>

namespace veltrane
{
namespace
{
using testing::keysOf;

constexpr juce::int64 someTime = 1709210096789;

juce::var build(VeltraneAudioProcessor& processor, const juce::String& source = {})
{
    return buildPresetDocument(processor.parameters, "Glassy", "", source, someTime);
}

TEST(ToneDocumentWriter, MembersComeInTheirFixedOrder)
{
    VeltraneAudioProcessor processor;
    const auto document = build(processor);

    EXPECT_EQ(keysOf(document), juce::StringArray({ "schema_version", "metadata", "amp", "effects" }));
    EXPECT_TRUE(document["schema_version"].isInt());
    EXPECT_EQ(int(document["schema_version"]), 1);
    EXPECT_EQ(keysOf(document["metadata"]),
              juce::StringArray({ "tone_id", "created_at", "headline", "explanation", "limitations", "origin",
                                  "app_version" }));

    juce::StringArray ampKeys { "model" };
    for (const auto& control : ampKeyTable)
        ampKeys.add(control.key);
    EXPECT_EQ(keysOf(document["amp"]), ampKeys);

    juce::StringArray effectKeys;
    for (const auto& row : effectKeyTable)
    {
        effectKeys.add(row.key);
        juce::StringArray valueKeys { "on" };
        for (const auto& slot : row.values)
            if (slot.key != nullptr)
                valueKeys.add(slot.key);
        EXPECT_EQ(keysOf(document["effects"][row.key]), valueKeys) << row.key;
    }
    EXPECT_EQ(keysOf(document["effects"]), effectKeys);
}

TEST(ToneDocumentWriter, Metadata)
{
    VeltraneAudioProcessor processor;
    const auto plain = buildPresetDocument(processor.parameters, "Glassy", "", {}, someTime);
    const auto& metadata = plain["metadata"];
    EXPECT_EQ(metadata["headline"].toString(), "Glassy");
    EXPECT_TRUE(metadata["explanation"].isString());
    EXPECT_EQ(metadata["explanation"].toString(), "");
    EXPECT_TRUE(metadata["limitations"].isVoid());
    EXPECT_TRUE(juce::JSON::toString(plain, true).contains("\"limitations\": null"));
    EXPECT_EQ(metadata["origin"].toString(), "plugin_save");
    EXPECT_EQ(metadata["app_version"].toString(), "1.5.3");
    EXPECT_EQ(metadata["created_at"].toString(), formatLocalTimestamp(someTime));
    EXPECT_FALSE(metadata.hasProperty("source_preset_id")) << "left out, not written empty";

    const auto fromWeb = buildPresetDocument(processor.parameters, "Glassy", "Bright and wide", "p-42", someTime);
    EXPECT_EQ(keysOf(fromWeb["metadata"])[7], "source_preset_id");
    EXPECT_EQ(fromWeb["metadata"]["source_preset_id"].toString(), "p-42");
    EXPECT_EQ(fromWeb["metadata"]["explanation"].toString(), "Bright and wide");

    const std::regex uuidV4 { "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$" };
    const auto firstId = metadata["tone_id"].toString();
    const auto secondId = fromWeb["metadata"]["tone_id"].toString();
    EXPECT_TRUE(std::regex_match(firstId.toStdString(), uuidV4)) << firstId;
    EXPECT_TRUE(std::regex_match(secondId.toStdString(), uuidV4)) << secondId;
    EXPECT_NE(firstId, secondId) << "every document gets a new id";
}

TEST(ToneDocumentWriter, ModelIdFromTheChoice)
{
    VeltraneAudioProcessor processor;
    for (std::size_t index = 0; index < ampModelIds.size(); ++index)
    {
        testing::setNormalised(processor, param::ampModel, float(index) / 5.0f);
        EXPECT_EQ(build(processor)["amp"]["model"].toString(), ampModelIds[index]) << index;
    }
}

// The numbers are the parameters' stepped real values, cut to six decimals, so that a stored float such as 0.35f
// is the number 0.35 rather than 0.3499999940395355.
TEST(ToneDocumentWriter, ValuesAreSteppedRealUnits)
{
    struct Case
    {
        const char* effect;
        const char* key;
        const char* id;
        float normalised; // set directly, possibly off the step
        double written;
    };
    const auto norm = [](float start, float end, float real) { return (real - start) / (end - start); };
    const Case cases[] = {
        { "delay", "time_ms", param::delayTimeMs, norm(10, 2000, 400), 400.0 },
        { "delay", "time_ms", param::delayTimeMs, norm(10, 2000, 400.4f), 400.0 },   // snapped to 1 ms
        { "delay", "time_ms", param::delayTimeMs, norm(10, 2000, 1999.6f), 2000.0 },
        { "delay", "feedback", param::delayFeedback, norm(0, 0.95f, 0.35f), 0.35 },
        { "reverb", "decay_s", param::reverbDecayS, norm(0.1f, 15, 2.0f), 2.0 },
        { "reverb", "predelay_ms", param::reverbPredelayMs, 1.0f, 100.0 },
        { "chorus", "rate_hz", param::chorusRateHz, 0.0f, 0.05 },
        { "tremolo", "rate_hz", param::tremoloRateHz, norm(0.5f, 20, 5.37f), 5.37 },
        { "univibe", "rate_hz", param::univibeRateHz, norm(0.1f, 10, 0.104f), 0.1 },
        { "chorus", "depth", param::chorusDepth, 0.35f, 0.35 },
        { "rotary", "speed", param::rotarySpeed, 0.12346f, 0.1235 },              // step 0.0001
        { "noise_gate", "release", param::noiseGateRelease, 1.0f, 1.0 },
    };
    VeltraneAudioProcessor processor;
    for (const auto& c : cases)
    {
        testing::setNormalised(processor, c.id, c.normalised);
        const auto document = build(processor);
        const auto number = document["effects"][c.effect][c.key];
        EXPECT_TRUE(number.isDouble()) << c.id;
        EXPECT_EQ(double(number), c.written) << c.id << " at " << c.normalised;
    }

    testing::setNormalised(processor, param::chorusDepth, 0.35f);
    const auto text = juce::JSON::toString(build(processor), true);
    EXPECT_TRUE(text.contains("\"depth\": 0.35}")) << text;
}

TEST(ToneDocumentWriter, AmpControlsAndSwitches)
{
    VeltraneAudioProcessor processor;
    testing::setNormalised(processor, param::gain, 0.1234f);
    testing::setNormalised(processor, param::master, 1.0f);
    testing::setNormalised(processor, param::chorusOn, 1.0f);
    const auto document = build(processor);
    EXPECT_EQ(double(document["amp"]["gain"]), 0.1234);
    EXPECT_EQ(double(document["amp"]["master"]), 1.0);
    EXPECT_EQ(double(document["amp"]["bass"]), 0.5);
    EXPECT_TRUE(document["effects"]["chorus"]["on"].isBool());
    EXPECT_TRUE(bool(document["effects"]["chorus"]["on"]));
    EXPECT_FALSE(bool(document["effects"]["flanger"]["on"]));
}
} // namespace
} // namespace veltrane
