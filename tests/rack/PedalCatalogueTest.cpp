#include "editor/PedalCatalogue.h"
#include "engine/ParameterTable.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace veltrane
{
namespace
{
TEST(PedalCatalogue, EveryControlIsAParameterOfTheRightKind)
{
    for (const auto& pedal : pedalCatalogue())
    {
        const auto* on = findParameterSpec(pedal.onParameterId);
        ASSERT_NE(on, nullptr) << pedal.title << ": " << pedal.onParameterId;
        EXPECT_EQ(on->kind, ParameterKind::toggle) << pedal.title;

        EXPECT_GE(pedal.knobs.size(), 3u) << pedal.title;
        EXPECT_LE(pedal.knobs.size(), 4u) << pedal.title;
        for (const auto& knob : pedal.knobs)
        {
            const auto* parameter = findParameterSpec(knob.parameterId);
            ASSERT_NE(parameter, nullptr) << pedal.title << ": " << knob.parameterId;
            EXPECT_EQ(parameter->kind, ParameterKind::number) << knob.parameterId;
        }
    }
}

TEST(PedalCatalogue, UsesEveryPedalSwitchAndPedalControlExactlyOnce)
{
    std::map<std::string, int> uses;
    for (const auto& pedal : pedalCatalogue())
    {
        ++uses[pedal.onParameterId];
        for (const auto& knob : pedal.knobs)
            ++uses[knob.parameterId];
    }

    // The amplifier's own controls and the two choices belong to the amp cards, not to a pedal.
    const std::set<std::string> ampControls { "amp_model", "input_source", "gain",    "bass",
                                              "middle",    "treble",       "presence", "master" };
    for (const auto& parameter : parameterTable())
    {
        const int expected = ampControls.count(parameter.id) != 0 ? 0 : 1;
        EXPECT_EQ(uses[parameter.id], expected) << parameter.id;
    }
}

TEST(PedalCatalogue, KnobsShowTheUnitOfTheirParameter)
{
    // The id's suffix names the unit; a knob bound to the wrong formatter shows the wrong one.
    for (const auto& pedal : pedalCatalogue())
        for (const auto& knob : pedal.knobs)
        {
            ASSERT_TRUE(knob.format) << knob.parameterId;
            const juce::String id(knob.parameterId);
            const auto text = knob.format(findParameterSpec(knob.parameterId)->defaultValue);
            const char* unit = id.endsWith("_hz") ? " Hz" : id.endsWith("_ms") ? " ms" : id.endsWith("_s") ? " s" : "";
            if (*unit != 0)
            {
                EXPECT_TRUE(text.endsWith(unit)) << knob.parameterId << " shows " << text;
            }
            else if (id != "rotary_speed")
            {
                EXPECT_TRUE(text.containsOnly("0123456789.")) << knob.parameterId << " shows " << text;
            }
        }
    EXPECT_EQ(pedalCatalogue()[11].knobs[0].format(0.0), "SLOW");
}

TEST(PedalCatalogue, ChainOrderVisitsEveryPedalOnceInSignalOrder)
{
    const char* const signalOrder[] = { "Noise Gate", "Compressor", "Envelope Filter", "Overdrive", "Fuzz Face",
                                        "DS-1",       "Chorus",     "Flanger",         "Delay",     "Phaser",
                                        "Univibe",    "Tremolo",    "Rotary",          "Spring Reverb",
                                        "Hall Reverb" };
    std::set<std::size_t> seen(pedalChainOrder.begin(), pedalChainOrder.end());
    EXPECT_EQ(seen.size(), pedalCount);
    for (std::size_t i = 0; i < pedalCount; ++i)
    {
        ASSERT_LT(pedalChainOrder[i], pedalCount);
        EXPECT_EQ(pedalCatalogue()[pedalChainOrder[i]].title, signalOrder[i]) << "position " << i;
    }
}

TEST(PedalCatalogue, IsBuiltOnceAndShared)
{
    EXPECT_EQ(&pedalCatalogue(), &pedalCatalogue());
    EXPECT_EQ(pedalCatalogue()[0].title, "Noise Gate");
    EXPECT_EQ(pedalCatalogue()[14].title, "Delay");
}

TEST(PedalPictures, DecodeAtTheirSizesWithTransparentCorners)
{
    const int sizes[pedalCount][2] = { { 436, 818 }, { 375, 696 }, { 404, 709 }, { 287, 481 }, { 758, 772 },
                                       { 391, 730 }, { 491, 912 }, { 391, 772 }, { 392, 661 }, { 354, 646 },
                                       { 333, 621 }, { 443, 845 }, { 439, 834 }, { 435, 810 }, { 414, 770 } };
    std::set<const void*> distinct;
    for (std::size_t i = 0; i < pedalCount; ++i)
    {
        const auto& pedal = pedalCatalogue()[i];
        ASSERT_NE(pedal.imageData, nullptr) << pedal.title;
        ASSERT_GT(pedal.imageSize, 0) << pedal.title;
        distinct.insert(pedal.imageData);

        const auto image = juce::ImageFileFormat::loadFrom(pedal.imageData, size_t(pedal.imageSize));
        ASSERT_TRUE(image.isValid()) << pedal.title;
        EXPECT_EQ(image.getWidth(), sizes[i][0]) << pedal.title;
        EXPECT_EQ(image.getHeight(), sizes[i][1]) << pedal.title;
        EXPECT_TRUE(image.hasAlphaChannel()) << pedal.title;

        const int w = image.getWidth(), h = image.getHeight();
        for (auto [x, y] : { std::pair { 0, 0 }, { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 } })
            EXPECT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << pedal.title << " corner " << x << "," << y;
        EXPECT_EQ(image.getPixelAt(w / 2, h / 2).getAlpha(), 255) << pedal.title;
    }
    EXPECT_EQ(distinct.size(), pedalCount);
}
} // namespace
} // namespace veltrane
