#include "engine/BuiltInModels.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/BlockingCallCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>

namespace veltrane
{
namespace
{
TEST(RealTime, SteadyBlocksAllocateNothingWithEveryParameterMoving)
{
    VeltraneAudioProcessor p;
    constexpr int blockSize = 128;
    p.prepareToPlay(48000.0, blockSize);
    p.inputMute.muted = false;

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    double phase = 0.0;

    auto* ampModel = p.parameters.getParameter("amp_model");
    auto runBlock = [&](bool counted) {
        for (int i = 0; i < blockSize; ++i)
        {
            const float s = 0.2f * float(std::sin(phase));
            phase += 0.0576;
            buffer.setSample(0, i, s);
            buffer.setSample(1, i, s);
        }
        if (!counted)
        {
            p.processBlock(buffer, midi);
            return std::size_t(0);
        }
        testing::ScopedAllocationCount count;
        p.processBlock(buffer, midi);
        return count.count();
    };

    // Warm up with every pedal and the gate on.
    for (auto* param : p.getParameters())
        if (param != ampModel)
            param->setValueNotifyingHost(1.0f);
    p.inputMute.muted = false;
    for (int k = 0; k < 20; ++k)
        runBlock(false);

    std::size_t allocations = 0;
    for (int k = 0; k < 2000; ++k)
    {
        // Move every parameter but the amp model (whose change rebuilds on purpose) and the switches, which stay on.
        for (auto* param : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(param);
            if (param == ampModel || ranged == nullptr || ranged->getNumSteps() == 2)
                continue;
            param->setValueNotifyingHost(unit(rng));
        }
        p.inputMute.muted = (k / 300) % 2 == 1; // ramps both ways too
        allocations += runBlock(true);
    }
    EXPECT_EQ(allocations, 0u);

    // The counter itself works: a block that grows the one-channel scratch allocates.
    juce::AudioBuffer<float> mono(1, blockSize * 4);
    testing::ScopedAllocationCount count;
    p.processBlock(mono, midi);
    EXPECT_GT(count.count(), 0u);
}

// A zero count proves something only if every kind of blocking call is seen. The block that brings a new amp model
// reads its files on purpose, so it must show up too.
TEST(RealTime, BlockingCallCounterSeesLocksWaitsAndFiles)
{
    if (!testing::blockingCallCountingAvailable())
        GTEST_SKIP() << "this build keeps the sanitizer's replacements and counts nothing";
    struct Probe
    {
        const char* what;
        std::function<void()> call;
    };
    juce::CriticalSection section;
    std::mutex mutex;
    juce::SpinLock spin;
    juce::WaitableEvent event;
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("veltrane-probe.txt");
    file.replaceWithText("probe");
    const Probe probes[] = {
        {"juce::CriticalSection", [&] { const juce::ScopedLock lock(section); }},
        {"std::mutex", [&] { const std::lock_guard<std::mutex> lock(mutex); }},
        {"juce::WaitableEvent", [&] { event.wait(1); }},
        {"juce::Thread::sleep", [] { juce::Thread::sleep(1); }},
        {"juce::Thread::yield", [] { juce::Thread::yield(); }},
        {"reading a file", [&] { (void)file.loadFileAsString(); }},
        {"writing a file", [&] { file.appendText("x"); }},
        {"std::ifstream", [&] { std::ifstream in(file.getFullPathName().toStdString()); }},
    };
    for (const auto& probe : probes)
    {
        testing::ScopedBlockingCallCount count;
        probe.call();
        EXPECT_GT(count.count(), 0u) << probe.what;
    }
    file.deleteFile();

    const auto model = builtInModelPath(1);
    ASSERT_TRUE(model.getParentDirectory().createDirectory());
    ASSERT_TRUE(juce::File(VELTRANE_SHARED_DIR).getChildFile("nam-models/wavenet.nam").copyFileTo(model));
    VeltraneAudioProcessor p;
    p.prepareToPlay(48000.0, 128);
    juce::AudioBuffer<float> buffer(2, 128);
    juce::MidiBuffer midi;
    p.processBlock(buffer, midi);
    p.parameters.getParameter("amp_model")->setValueNotifyingHost(0.2f);
    testing::ScopedBlockingCallCount count;
    p.processBlock(buffer, midi);
    EXPECT_GT(count.count(), 0u) << "the amp-model change reads two files";
}
} // namespace
} // namespace veltrane
