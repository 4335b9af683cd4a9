#include "PresetTestSupport.h"

#include "engine/ParameterIds.h"
#include "engine/ToneDocument.h"
#include "engine/ToneValues.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
juce::String soundOf(const juce::var& document)
{
    return juce::JSON::toString(document["amp"], true) + juce::JSON::toString(document["effects"], true);
}

// Every parameter the document holds, set to an on-step value: random ones, then all at their lower and upper ends.
void setSettings(VeltraneAudioProcessor& processor, juce::Random& random, int round)
{
    for (auto* ranged : testing::rangedParameters(processor))
    {
        if (ranged->getParameterID() == param::inputSource)
            continue;
        const auto& range = ranged->getNormalisableRange();
        const float pick = round == 0 ? 0.0f : round == 1 ? 1.0f : random.nextFloat();
        ranged->setValueNotifyingHost(range.convertTo0to1(tone::realFromNormalised(range, pick)));
    }
}

TEST(ToneDocumentRoundTrip, DocumentToParametersToDocumentKeepsEveryValue)
{
    juce::Random random { 20240229 };
    for (int round = 0; round < 40; ++round)
    {
        VeltraneAudioProcessor original;
        setSettings(original, random, round);
        const auto written = buildPresetDocument(original.parameters, "T", "", {}, 0);

        VeltraneAudioProcessor copy;
        ASSERT_TRUE(applyPresetDocument(copy.parameters, written));
        const auto rewritten = buildPresetDocument(copy.parameters, "T", "", {}, 0);
        ASSERT_EQ(soundOf(rewritten), soundOf(written)) << "round " << round;

        // The same settings: each parameter's stepped real value is the very same float.
        for (auto* a : testing::rangedParameters(original))
        {
            if (a->getParameterID() == param::inputSource)
                continue;
            auto* b = copy.parameters.getParameter(a->getParameterID());
            ASSERT_NE(b, nullptr);
            const auto& range = a->getNormalisableRange();
            EXPECT_EQ(tone::realFromNormalised(range, a->getValue()), tone::realFromNormalised(range, b->getValue()))
                << a->getParameterID() << " in round " << round;
        }
    }
}

TEST(ToneDocumentRoundTrip, SurvivesJsonText)
{
    VeltraneAudioProcessor original;
    juce::Random random { 7 };
    setSettings(original, random, 2);
    const auto written = buildPresetDocument(original.parameters, "T", "", {}, 0);

    const auto reparsed = juce::JSON::parse(juce::JSON::toString(written));
    VeltraneAudioProcessor copy;
    ASSERT_TRUE(applyPresetDocument(copy.parameters, reparsed));
    EXPECT_EQ(soundOf(buildPresetDocument(copy.parameters, "T", "", {}, 0)), soundOf(written));
}
} // namespace
} // namespace veltrane
