#include "TestSignals.h"

#include "support/AllocationCounter.h"

#include "engine/PitchDetector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using veltrane::testing::sine;
using veltrane::tuner::PitchDetector;

namespace
{
// Waits for a condition the detector thread brings about. The limit only keeps a broken build from hanging.
bool eventually(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Starts listening and waits for the thread's own configuration, which publishes one more idle result after
// start's and empties the ring: input pushed before that would be discarded. Returns the sequence reached.
int startAndWaitUntilConfigured(PitchDetector& detector)
{
    const int before = detector.getLatest().sequence;
    detector.start();
    EXPECT_TRUE(eventually([&] { return detector.getLatest().sequence >= before + 2; }));
    return detector.getLatest().sequence;
}

// Pushes like an audio callback that never overruns the ring: blocks of 512, each once there is room.
void feed(PitchDetector& detector, const std::vector<float>& signal, const std::vector<float>* right = nullptr)
{
    constexpr int block = 512;
    for (std::size_t pos = 0; pos < signal.size(); pos += block)
    {
        const int n = std::min(block, static_cast<int>(signal.size() - pos));
        ASSERT_TRUE(eventually(
            [&] { return PitchDetector::ringCapacity - 1 - detector.getNumSamplesWaiting() >= n; }));
        detector.push(signal.data() + pos, right != nullptr ? right->data() + pos : nullptr, n);
    }
}

TEST(PitchDetector, ThreadRunsOnlyWhileListening)
{
    PitchDetector detector;
    EXPECT_FALSE(detector.isThreadRunning());
    EXPECT_FALSE(detector.isListening());
    EXPECT_EQ(detector.getThreadName(), juce::String("Veltrane tuner"));

    detector.start();
    EXPECT_TRUE(detector.isListening());
    EXPECT_TRUE(detector.isThreadRunning());

    const auto before = juce::Time::getMillisecondCounter();
    const int sequenceBefore = detector.getLatest().sequence;
    detector.stop();
    EXPECT_FALSE(detector.isThreadRunning()) << "stop returns only after the thread has ended";
    EXPECT_FALSE(detector.isListening());

    const auto idle = detector.getLatest();
    EXPECT_FALSE(idle.hasPitch);
    EXPECT_EQ(idle.frequencyHz, 0.0f);
    EXPECT_EQ(idle.confidence, 0.0f);
    EXPECT_EQ(idle.levelDb, -120.0f);
    EXPECT_GT(idle.sequence, sequenceBefore);
    EXPECT_GE(idle.timestampMs, before);
}

TEST(PitchDetector, StopWithoutStartDoesNothing)
{
    PitchDetector detector;
    detector.stop();
    EXPECT_EQ(detector.getLatest().sequence, 0);
    EXPECT_FALSE(detector.isThreadRunning());
}

TEST(PitchDetector, PushIsIgnoredUnlessListening)
{
    PitchDetector detector;
    const auto tone = sine(110.0, 48000.0, 0.1, 1000);
    detector.push(tone.data(), nullptr, 1000);
    EXPECT_EQ(detector.getNumSamplesWaiting(), 0);
}

TEST(PitchDetector, FindsTheToneThroughItsThreadAndRestartsClean)
{
    PitchDetector detector;
    detector.setSampleRate(48000.0);

    for (int round = 0; round < 2; ++round)
    {
        const int configured = startAndWaitUntilConfigured(detector);
        EXPECT_FALSE(detector.getLatest().hasPitch);

        // Five hops: the first fills the window, each further one publishes.
        const auto left = sine(110.0, 48000.0, 0.1, 5 * 2048);
        const auto right = sine(110.0, 48000.0, 0.1, 5 * 2048, 0.2);
        feed(detector, left, &right);
        ASSERT_TRUE(eventually([&] { return detector.getLatest().sequence >= configured + 4; }));

        const auto r = detector.getLatest();
        EXPECT_TRUE(r.hasPitch);
        EXPECT_NEAR(r.frequencyHz, 110.0f, 0.2f);
        EXPECT_GE(r.confidence, 0.8f);
        EXPECT_EQ(r.sequence, configured + 4);
        EXPECT_EQ(detector.getNumSamplesWaiting(), 0);
        detector.stop();
    }
}

TEST(PitchDetector, SecondStartLeavesTheAnalysisAlone)
{
    PitchDetector detector;
    const int configured = startAndWaitUntilConfigured(detector);
    feed(detector, sine(220.0, 48000.0, 0.1, 3 * 2048));
    ASSERT_TRUE(eventually([&] { return detector.getLatest().sequence >= configured + 2; }));

    const auto before = detector.getLatest();
    detector.start();
    const auto after = detector.getLatest();
    EXPECT_EQ(after.sequence, before.sequence);
    EXPECT_TRUE(after.hasPitch);
    EXPECT_TRUE(detector.isThreadRunning());
    detector.stop();
}

TEST(PitchDetector, RateChangeWhileListeningRestartsTheAnalysisAtTheNewRate)
{
    PitchDetector detector;
    detector.setSampleRate(44100.0);
    int configured = startAndWaitUntilConfigured(detector);
    feed(detector, sine(330.0, 44100.0, 0.1, 3 * 2048));
    ASSERT_TRUE(eventually([&] { return detector.getLatest().sequence >= configured + 2; }));
    ASSERT_TRUE(detector.getLatest().hasPitch);

    detector.setSampleRate(96000.0);
    ASSERT_TRUE(eventually([&] { return !detector.getLatest().hasPitch; })) << "idle result after the change";
    configured = detector.getLatest().sequence;
    EXPECT_EQ(detector.getLatest().levelDb, -120.0f);

    // 96 kHz hops are 4096 input samples.
    feed(detector, sine(330.0, 96000.0, 0.1, 3 * 4096));
    ASSERT_TRUE(eventually([&] { return detector.getLatest().sequence >= configured + 2; }));
    const auto r = detector.getLatest();
    EXPECT_TRUE(r.hasPitch);
    EXPECT_NEAR(r.frequencyHz, 330.0f, 0.5f);
    detector.stop();
}

TEST(PitchDetector, HopsLargerThanTheRingAreGatheredInParts)
{
    // At 384 kHz one hop is 16384 input samples, one more than the ring can hold.
    PitchDetector detector;
    detector.setSampleRate(384000.0);
    const int configured = startAndWaitUntilConfigured(detector);
    feed(detector, sine(82.407, 384000.0, 0.1, 3 * 16384));
    ASSERT_TRUE(eventually([&] { return detector.getLatest().sequence >= configured + 2; }));
    const auto r = detector.getLatest();
    EXPECT_TRUE(r.hasPitch);
    EXPECT_NEAR(r.frequencyHz, 82.407f, 0.15f);
    detector.stop();
}

TEST(PitchDetector, DetectorThreadAllocatesNothingWhileAnalysing)
{
    if (!veltrane::testing::allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";
    PitchDetector detector;
    const int configured = startAndWaitUntilConfigured(detector);

    std::size_t allocations = 0;
    {
        veltrane::testing::ScopedAllocationCount watch(detector.getThreadId());
        auto signal = sine(146.8, 48000.0, 0.1, 6 * 2048);
        const auto noise = veltrane::testing::whiteNoise(0.2, 4 * 2048);
        signal.insert(signal.end(), noise.begin(), noise.end());
        feed(detector, signal);
        ASSERT_TRUE(eventually([&] { return detector.getLatest().sequence >= configured + 9; }));
        allocations = watch.count();
    }
    EXPECT_EQ(allocations, 0u);
    detector.stop();
}

TEST(PitchDetector, ReaderAlwaysSeesWholeResults)
{
    // Two hops of tone, two of silence, over and over: the windows run through tone, tone into silence, silence and
    // silence into tone, so consecutive results differ in their fields. Any one result obeys the rules below;
    // fields of two results mixed would break them.
    // A low rate keeps each analysis short, so results follow each other quickly.
    constexpr double fs = 8000.0;
    PitchDetector detector;
    detector.setSampleRate(fs);
    startAndWaitUntilConfigured(detector);

    std::atomic<bool> done { false };
    std::atomic<int> broken { 0 };
    std::atomic<int> reads { 0 };
    std::thread reader([&] {
        int lastSequence = 0;
        while (!done.load())
        {
            const auto r = detector.getLatest();
            const bool pitchRule = r.hasPitch ? r.frequencyHz > 0.0f && r.confidence >= 0.8f && r.levelDb >= -52.0f
                                              : r.frequencyHz == 0.0f;
            const bool quietRule = r.levelDb >= -52.0f || (!r.hasPitch && r.confidence == 0.0f);
            if (!pitchRule || !quietRule || r.sequence < lastSequence)
                broken.fetch_add(1);
            lastSequence = r.sequence;
            reads.fetch_add(1);
        }
    });

    std::vector<float> signal;
    const auto tone = sine(196.0, fs, 0.2, 4096);
    const std::vector<float> silence(4096, 0.0f);
    for (int i = 0; i < 300; ++i)
    {
        const auto& part = i % 2 == 0 ? tone : silence;
        signal.insert(signal.end(), part.begin(), part.end());
    }
    feed(detector, signal);
    ASSERT_TRUE(eventually([&] { return detector.getNumSamplesWaiting() == 0; }));
    done.store(true);
    reader.join();
    detector.stop();

    EXPECT_EQ(broken.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

// A thread left running would outlive its object here; the sanitizer builds report that.
TEST(PitchDetector, DestroyingAListeningDetectorStopsItsThread)
{
    auto detector = std::make_unique<PitchDetector>();
    detector->start();
    feed(*detector, sine(110.0, 48000.0, 0.1, 4096));
    detector.reset();
}
} // namespace
