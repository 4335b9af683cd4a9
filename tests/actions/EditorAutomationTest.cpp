// Host automation with the editor open: every parameter set again and again on a thread that is not the message
// thread, as a host's audio thread does. The editor's listeners may add no allocation and no blocking call to what
// the framework itself does there (its listener locks); the changes then show once the message thread runs.
#include "editor/AmpKnobs.h"
#include "editor/PedalCatalogue.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "engine/ParameterIds.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/BlockingCallCounter.h"
#include "support/MessagePump.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>

namespace veltrane
{
namespace
{
struct Counts
{
    std::size_t allocations = 0;
    std::size_t blockingCalls = 0;
    std::string firstBlockingCall;
};

// Rounds of automation of every parameter on a thread of its own; the first round warms up and is not counted.
Counts automateEverything(VeltraneAudioProcessor& processor, int rounds, unsigned seed)
{
    Counts counts;
    std::thread audio([&] {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const auto& parameters = processor.getParameters();
        auto round = [&] {
            for (auto* p : parameters)
                p->setValueNotifyingHost(unit(rng));
        };
        round();
        testing::ScopedAllocationCount allocations;
        testing::ScopedBlockingCallCount blocking;
        for (int r = 0; r < rounds; ++r)
            round();
        counts.allocations = allocations.count();
        counts.blockingCalls = blocking.count();
        counts.firstBlockingCall = blocking.firstCall();
    });
    audio.join();
    return counts;
}

class EditorUnderAutomation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testing::allocationCountingAvailable() || !testing::blockingCallCountingAvailable())
            GTEST_SKIP() << "this build keeps the sanitizer's allocator and counts nothing";
        processor.prepareToPlay(48000.0, 256);
    }

    VeltraneAudioProcessor processor;
    static constexpr int rounds = 50;
};

TEST_F(EditorUnderAutomation, AddsNoAllocationAndNoBlockingCallOnTheAudioThread)
{
    const auto bare = automateEverything(processor, rounds, 1);
    EXPECT_EQ(bare.allocations, 0u);

    auto editor = std::make_unique<VeltraneAudioProcessorEditor>(processor);
    auto& content = *editor->getContent();
    content.timerCallback();
    // The dialogs with controls of their own open too: the signal chain's switches and a pedal's knobs.
    content.openSignalChain();
    content.openPedalDetail(pedalCatalogue()[7]);
    const auto withEditor = automateEverything(processor, rounds, 1);
    EXPECT_EQ(withEditor.allocations, 0u);
    std::printf("%d rounds of all parameters on the audio thread: %zu blocking calls without the editor, %zu with it\n",
                rounds, bare.blockingCalls, withEditor.blockingCalls);
    EXPECT_EQ(withEditor.blockingCalls, bare.blockingCalls)
        << "the framework alone makes " << bare.blockingCalls << "; first: " << withEditor.firstBlockingCall;

    // The message thread then shows the last values.
    testing::pumpMessagesFor(100);
    content.timerCallback();
    for (std::size_t i = 0; i < ampKnobs.size(); ++i)
    {
        auto* knob = processor.parameters.getParameter(ampKnobs[i].parameterId);
        EXPECT_NEAR(content.ampHero.knobs[i].getValue(), knob->convertFrom0to1(knob->getValue()), 1e-4) << i;
    }
    for (std::size_t i = 0; i < pedalCount; ++i)
    {
        auto* on = processor.parameters.getParameter(pedalCatalogue()[i].onParameterId);
        EXPECT_EQ(content.effectStrips[i].getToggle().getToggleState(), on->getValue() >= 0.5f) << i;
    }
    const auto& flanger = pedalCatalogue()[7];
    ASSERT_EQ(content.pedalDetail.knobs.size(), int(flanger.knobs.size()));
    for (std::size_t k = 0; k < flanger.knobs.size(); ++k)
    {
        auto* knob = processor.parameters.getParameter(flanger.knobs[k].parameterId);
        EXPECT_NEAR(content.pedalDetail.knobs[int(k)]->getValue(), knob->convertFrom0to1(knob->getValue()), 1e-3)
            << flanger.knobs[k].parameterId;
    }
    EXPECT_FALSE(content.toneSummary.hasPendingChange());
    editor.reset();
    processor.releaseResources();
}

// The framework's own attachment, for contrast: the same probe sees it post from the audio thread.
TEST_F(EditorUnderAutomation, ProbeSeesTheFrameworksAttachmentPost)
{
    const auto bare = automateEverything(processor, rounds, 3);
    juce::Slider slider;
    auto stock = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(processor.parameters,
                                                                                         param::gain, slider);
    const auto withStock = automateEverything(processor, rounds, 3);
    std::printf("with one framework slider attachment: %zu blocking calls, %zu allocations\n", withStock.blockingCalls,
                withStock.allocations);
    EXPECT_GT(withStock.blockingCalls, bare.blockingCalls);
    testing::pumpPendingMessages();
    stock.reset();
}
} // namespace
} // namespace veltrane
