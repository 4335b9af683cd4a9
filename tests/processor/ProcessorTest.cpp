#include "engine/HeadlessMode.h"
#include "engine/VeltraneAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace veltrane
{
namespace
{
using Set = juce::AudioChannelSet;

TEST(Processor, FixedOverrides)
{
    VeltraneAudioProcessor p;
    EXPECT_EQ(p.getName(), "Veltrane");
    EXPECT_DOUBLE_EQ(p.getTailLengthSeconds(), 5.0);
    EXPECT_FALSE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_TRUE(p.hasEditor());
    EXPECT_EQ(p.getNumPrograms(), 1);
    EXPECT_EQ(p.getCurrentProgram(), 0);
    EXPECT_EQ(p.getProgramName(0), "");
    EXPECT_FALSE(p.supportsDoublePrecisionProcessing());
    EXPECT_DOUBLE_EQ(p.currentSampleRate, 44100.0);
    ASSERT_EQ(p.getBusCount(true), 1);
    ASSERT_EQ(p.getBusCount(false), 1);
    EXPECT_EQ(p.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(p.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(p.getBus(true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ(p.getBus(false, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ(p.parameters.state.getType().toString(), "VeltraneState");
}

TEST(Processor, BusLayouts)
{
    struct Case { Set in; Set out; bool supported; };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },     { Set::mono(), Set::mono(), true },
        { Set::mono(), Set::stereo(), false },      { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },  { Set::stereo(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), false }, { Set::quadraphonic(), Set::quadraphonic(), false },
    };
    VeltraneAudioProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(p.checkBusesLayoutSupported(layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
    juce::AudioProcessor::BusesLayout noBuses;
    EXPECT_FALSE(p.checkBusesLayoutSupported(noBuses));
}

TEST(Processor, HeadlessFlagParsing)
{
    const char* saved = std::getenv("VELTRANE_HEADLESS");
    const std::string restore = saved != nullptr ? saved : "";
    struct Case { const char* value; bool headless; };
    for (const auto& c : { Case { "1", true }, Case { " 1 ", true }, Case { "\t1\n", true }, Case { "0", false },
                           Case { "yes", false }, Case { "true", false }, Case { "01", false }, Case { "", false } })
    {
        setenv("VELTRANE_HEADLESS", c.value, 1);
        EXPECT_EQ(isHeadlessMode(), c.headless) << "'" << c.value << "'";
    }
    unsetenv("VELTRANE_HEADLESS");
    EXPECT_FALSE(isHeadlessMode());
    setenv("VELTRANE_HEADLESS", restore.c_str(), 1);
}

TEST(Processor, InputStartsMutedAndEverySourceChangeMutes)
{
    VeltraneAudioProcessor p;
    EXPECT_TRUE(p.inputMute.muted.load());

    auto* source = p.parameters.getParameter("input_source");
    auto* gain = p.parameters.getParameter("gain");
    for (float normalised : { 0.0f, 0.5f, 1.0f })
    {
        p.inputMute.muted = false;
        gain->setValueNotifyingHost(0.9f);
        EXPECT_FALSE(p.inputMute.muted.load()) << "another parameter must not mute";
        source->setValueNotifyingHost(normalised);
        EXPECT_TRUE(p.inputMute.muted.load()) << "input_source -> " << normalised;
    }
    // The listener ignores the value and the id of anything else.
    p.inputMute.muted = false;
    p.inputMute.parameterChanged("gain", 1.0f);
    EXPECT_FALSE(p.inputMute.muted.load());
    p.inputMute.parameterChanged("input_source", 0.0f);
    EXPECT_TRUE(p.inputMute.muted.load());
}

TEST(Processor, PrepareMutesExceptOfflineRendering)
{
    VeltraneAudioProcessor p;
    p.inputMute.muted = false;
    p.setNonRealtime(false);
    p.prepareToPlay(48000.0, 256);
    EXPECT_TRUE(p.inputMute.muted.load());
    EXPECT_DOUBLE_EQ(p.currentSampleRate, 48000.0);

    p.setNonRealtime(true);
    p.prepareToPlay(96000.0, 512);
    EXPECT_FALSE(p.inputMute.muted.load());
    p.releaseResources();
}

TEST(Processor, ConstructAndDestroyWithoutAudio)
{
    // The VST3 compatibility query builds and drops processors back to back.
    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<juce::AudioProcessor> p(createPluginFilter());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getName(), "Veltrane");
    }
}
} // namespace
} // namespace veltrane
