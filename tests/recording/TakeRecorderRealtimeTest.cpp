// The audio thread's side of a take: once a take records, feeding its stems allocates nothing and makes no call
// that can block, whether a block is queued, refused by a full queue or dropped for its channel count.
#include "RecordingTestSupport.h"

#include "recording/TakeLibrary.h"
#include "recording/TakeRecorder.h"
#include "support/AllocationCounter.h"
#include "support/BlockingCallCounter.h"

#include <gtest/gtest.h>

#include <mutex>

namespace veltrane::recording
{
namespace
{
struct Counts
{
    std::size_t allocations = 0;
    std::size_t blocking = 0;
    std::string firstBlocking;
};

// One block into the three stems, counted like a processor block.
void feedCounted(TakeRecorder& recorder, const juce::AudioBuffer<float>& block, int channels, Counts& counts)
{
    testing::ScopedAllocationCount allocations;
    testing::ScopedBlockingCallCount blocking;
    if (recorder.getState() == RecState::recording)
        for (const auto stem : allStems)
            recorder.writeStem(stem, block.getArrayOfReadPointers(), channels, block.getNumSamples());
    counts.allocations += allocations.count();
    counts.blocking += blocking.count();
    if (counts.firstBlocking.empty() && blocking.count() > 0)
        counts.firstBlocking = blocking.firstCall();
}

TEST(TakeRecorderRealTime, FeedingTheStemsNeitherAllocatesNorBlocks)
{
    ASSERT_TRUE(testing::allocationCountingAvailable());
    ASSERT_TRUE(testing::blockingCallCountingAvailable());
    testing::ScratchFolder folder("take");
    testing::StateLog log;
    TakeRecorder recorder;
    log.attach(recorder);
    auto set = TakeRecorder::openWriterSet(folder.get(), "rt-take01", 48000.0, 2);
    ASSERT_NE(set, nullptr);
    recorder.beginTake(folder.get(), "rt-take01", 2, set);

    juce::AudioBuffer<float> block(2, 256);
    juce::AudioBuffer<float> mono(1, 256);
    Counts counts;
    for (int k = 0; k < 2000; ++k)
    {
        testing::fillRamp(block, juce::int64(k) * 256);
        feedCounted(recorder, block, 2, counts);
        if (k % 500 == 0)
            feedCounted(recorder, mono, 1, counts); // wrong width: dropped
        juce::Thread::sleep(1); // about real time, so the writer thread keeps up
    }
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.blocking, 0u) << "first: " << counts.firstBlocking;
    EXPECT_EQ(recorder.getRecordedSamples(), 2000 * 256);
    EXPECT_EQ(recorder.getDroppedSamples(), 4 * 3 * 256);
    recorder.stop(false, {});
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return log.has(RecState::idle); }));
}

TEST(TakeRecorderRealTime, AFullQueueDropsWithoutBlocking)
{
    testing::ScratchFolder folder("take");
    TakeRecorder recorder;
    // A writer thread that never runs: the queues fill up and refuse.
    auto set = std::make_shared<TakeRecorder::WriterSet>();
    set->dry = TakeRecorder::makeWriter(folder.get().getChildFile("a-dry.wav"), set->thread, 8000.0, 2);
    set->wet = TakeRecorder::makeWriter(folder.get().getChildFile("a-wet.wav"), set->thread, 8000.0, 2);
    set->backing = TakeRecorder::makeWriter(folder.get().getChildFile("a-backing.wav"), set->thread, 8000.0, 2);
    ASSERT_TRUE(set->dry && set->wet && set->backing);
    recorder.beginTake(folder.get(), "a", 2, set);

    juce::AudioBuffer<float> block(2, 512);
    block.clear();
    Counts counts;
    for (int k = 0; k < 200; ++k)
        feedCounted(recorder, block, 2, counts);
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.blocking, 0u) << "first: " << counts.firstBlocking;
    EXPECT_EQ(recorder.getRecordedSamples(), 62 * 512); // four seconds of queue at 8 kHz
    EXPECT_EQ(recorder.getDroppedSamples(), 3 * (200 - 62) * 512);
}

TEST(TakeRecorderRealTime, TheCountersSeeWhatTheyCount)
{
    std::mutex m;
    testing::ScopedBlockingCallCount blocking;
    testing::ScopedAllocationCount allocations;
    {
        const std::lock_guard<std::mutex> guard(m);
        auto grown = std::make_unique<std::vector<float>>(1000);
        juce::ignoreUnused(grown);
    }
    EXPECT_GT(blocking.count(), 0u);
    EXPECT_GT(allocations.count(), 0u);
}
} // namespace
} // namespace veltrane::recording
