#include "engine/VeltraneAudioProcessor.h"

#include <gtest/gtest.h>

#include <random>

namespace veltrane
{
namespace
{
juce::MemoryBlock saveState(VeltraneAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation(block);
    return block;
}

std::vector<float> allPlainValues(VeltraneAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(param))
            values.push_back(ranged->convertFrom0to1(ranged->getValue()));
    return values;
}

void setNormalised(VeltraneAudioProcessor& p, const char* id, float value)
{
    p.parameters.getParameter(id)->setValueNotifyingHost(value);
}

TEST(PluginState, RoundTripRestoresEveryParameter)
{
    VeltraneAudioProcessor source;
    setNormalised(source, "amp_model", 0.6f);
    setNormalised(source, "fx_delay_on", 1.0f);
    setNormalised(source, "delay_time_ms", 1.0f);
    setNormalised(source, "gain", 0.77f);
    const auto block = saveState(source);

    VeltraneAudioProcessor target;
    target.setSourcePresetId("preset-42");
    target.setStateInformation(block.getData(), int(block.getSize()));
    EXPECT_EQ(allPlainValues(target), allPlainValues(source));
    EXPECT_EQ(target.getSourcePresetId(), "") << "a loaded state is no longer the web preset";
    EXPECT_FLOAT_EQ(target.parameters.getRawParameterValue("delay_time_ms")->load(), 2000.0f);
}

TEST(PluginState, FreshStateRestoresDefaults)
{
    VeltraneAudioProcessor fresh;
    const auto block = saveState(fresh);
    const auto defaults = allPlainValues(fresh);

    VeltraneAudioProcessor changed;
    for (auto* param : changed.getParameters())
        param->setValueNotifyingHost(0.93f);
    changed.setStateInformation(block.getData(), int(block.getSize()));
    EXPECT_EQ(allPlainValues(changed), defaults);
}

TEST(PluginState, ByteLayoutIsTheValueTreeStreamOfDoubles)
{
    VeltraneAudioProcessor p;
    const auto block = saveState(p);
    juce::MemoryInputStream in(block, false);

    auto readCompressed = [&in]() { return in.readCompressedInt(); };
    auto readText = [&in]() { return in.readString(); };

    EXPECT_EQ(readText(), "VeltraneState");
    EXPECT_EQ(readCompressed(), 0) << "root has no properties";
    ASSERT_EQ(readCompressed(), 73);
    for (int i = 0; i < 73; ++i)
    {
        EXPECT_EQ(readText(), "PARAM");
        ASSERT_EQ(readCompressed(), 2);
        EXPECT_EQ(readText(), "id");
        const int idSize = readCompressed();
        EXPECT_EQ(in.readByte(), 5) << "text marker";
        const auto id = readText();
        EXPECT_EQ(idSize, int(id.getNumBytesAsUTF8()) + 2);
        EXPECT_EQ(readText(), "value");
        EXPECT_EQ(readCompressed(), 9) << id;
        EXPECT_EQ(in.readByte(), 4) << "double marker for " << id;
        const double value = in.readDouble();
        EXPECT_DOUBLE_EQ(value, double(p.parameters.getRawParameterValue(id)->load())) << id;
        EXPECT_EQ(readCompressed(), 0) << "no grandchildren";
    }
    EXPECT_TRUE(in.isExhausted());
}

TEST(PluginState, SaveAppendsAfterExistingBytes)
{
    VeltraneAudioProcessor p;
    const auto plain = saveState(p);
    juce::MemoryBlock block("abc", 3);
    p.getStateInformation(block);
    ASSERT_EQ(block.getSize(), plain.getSize() + 3);
    EXPECT_EQ(std::memcmp(block.getData(), "abc", 3), 0);
    EXPECT_EQ(std::memcmp(static_cast<const char*>(block.getData()) + 3, plain.getData(), plain.getSize()), 0);
}

TEST(PluginState, EmptyOrGarbageChangesNothing)
{
    VeltraneAudioProcessor p;
    setNormalised(p, "master", 0.9f);
    p.setSourcePresetId("web-7");
    const auto before = allPlainValues(p);

    const char garbage[] = "\x01\x02not a tree at all";
    p.setStateInformation(nullptr, 0);
    p.setStateInformation(garbage, 0);
    p.setStateInformation(garbage, int(sizeof(garbage)));

    // A cut-off project must not reset the parameters it no longer reaches.
    VeltraneAudioProcessor other;
    const auto valid = saveState(other);
    for (size_t cut : { size_t(1), size_t(20), valid.getSize() / 2, valid.getSize() - 1 })
        p.setStateInformation(valid.getData(), int(cut));

    // Counts far beyond the data (JUCE's reader would loop over them) are refused too.
    const unsigned char hugeCount[] = { 'X', 0, 0x84, 0xff, 0xff, 0xff, 0x7f, 0 };
    const unsigned char negativeCount[] = { 'X', 0, 0, 0x81, 0x05 };
    p.setStateInformation(hugeCount, int(sizeof(hugeCount)));
    p.setStateInformation(negativeCount, int(sizeof(negativeCount)));
    EXPECT_EQ(allPlainValues(p), before);
    EXPECT_EQ(p.getSourcePresetId(), "web-7");
}

TEST(PluginState, ForeignIdsAndMissingChildrenAreAccepted)
{
    juce::ValueTree tree("VeltraneState");
    juce::ValueTree known("PARAM");
    known.setProperty("id", "od_drive", nullptr);
    known.setProperty("value", 0.9, nullptr);
    juce::ValueTree foreign("PARAM");
    foreign.setProperty("id", "not_a_parameter", nullptr);
    foreign.setProperty("value", 3.0, nullptr);
    tree.appendChild(known, nullptr);
    tree.appendChild(foreign, nullptr);
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out(block, false);
        tree.writeToStream(out);
    }
    VeltraneAudioProcessor p;
    p.setStateInformation(block.getData(), int(block.getSize()));
    EXPECT_NEAR(p.parameters.getRawParameterValue("od_drive")->load(), 0.9f, 1e-6f);
    EXPECT_EQ(p.parameters.getParameter("not_a_parameter"), nullptr);
}

TEST(PluginState, RandomAndTruncatedDataNeverCrash)
{
    VeltraneAudioProcessor reference;
    setNormalised(reference, "bass", 0.25f);
    const auto valid = saveState(reference);

    VeltraneAudioProcessor p;
    std::mt19937 rng(1234);
    std::vector<char> bytes;
    for (int round = 0; round < 300; ++round)
    {
        bytes.assign(static_cast<const char*>(valid.getData()),
                     static_cast<const char*>(valid.getData()) + valid.getSize());
        if (round % 2 == 0)
            bytes.resize(std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng));
        const int flips = std::uniform_int_distribution<int>(0, 8)(rng);
        for (int f = 0; f < flips && !bytes.empty(); ++f)
            bytes[std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng)] = char(rng());
        p.setStateInformation(bytes.data(), int(bytes.size()));
        for (auto* param : p.getParameters())
        {
            const float v = param->getValue();
            ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << "round " << round;
        }
    }
    for (int round = 0; round < 200; ++round)
    {
        bytes.resize(std::uniform_int_distribution<size_t>(1, 4096)(rng));
        for (auto& b : bytes)
            b = char(rng());
        p.setStateInformation(bytes.data(), int(bytes.size()));
    }
    // A valid state still restores after all that.
    p.setStateInformation(valid.getData(), int(valid.getSize()));
    EXPECT_EQ(allPlainValues(p), allPlainValues(reference));
}
} // namespace
} // namespace veltrane
