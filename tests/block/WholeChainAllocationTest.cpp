// The whole chain in real time: a real WaveNet capture as the current amp model, the gate and every pedal on,
// every continuous parameter moving, the input mute ramping both ways and the tuner listening, with a take
// recording its three stems, the sync marker, count-in and clicks sounding, a backing track and both review players
// playing. Once warmed up, no block may allocate, take a lock, wait, sleep or touch a file, at any rate and block
// size a host may choose. The one exception is the framework's file players: its buffering and resampling sources
// take their own mutexes inside every pull. Those mutexes are found first by pulling each player alone; a block may
// lock them and nothing else.
#include "engine/BuiltInModels.h"
#include "engine/ModuleBindings.h"
#include "engine/ParameterIds.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/BlockingCallCounter.h"
#include "takes-engine/AudioFileFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

namespace veltrane
{
namespace
{
namespace fs = std::filesystem;

struct ChainCase
{
    double rate;
    int block;
    int channels;
};

class WholeChain : public ::testing::TestWithParam<ChainCase>
{
protected:
    static void SetUpTestSuite()
    {
        // The default amp model plays the example capture (the test main has made HOME a temporary folder).
        const fs::path target = builtInModelPath(0).getFullPathName().toStdString();
        fs::create_directories(target.parent_path());
        fs::copy_file(fs::path(VELTRANE_SHARED_DIR) / "nam-models" / "wavenet_a1_standard.nam", target,
                      fs::copy_options::overwrite_existing);
    }
};

TEST_P(WholeChain, SteadyBlocksAllocateNothingAndNeverBlock)
{
    if (!testing::allocationCountingAvailable() || !testing::blockingCallCountingAvailable())
        GTEST_SKIP() << "this build keeps the sanitizer's allocator and counts nothing";
    const auto c = GetParam();
    VeltraneAudioProcessor p;
    p.setPlayConfigDetails(c.channels, c.channels, c.rate, c.block);
    auto* ampModel = p.parameters.getParameter(param::ampModel);
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(param);
        if (ranged != nullptr && ranged->getNumSteps() == 2)
            param->setValueNotifyingHost(1.0f); // the gate and all fourteen pedals
    }
    p.prepareToPlay(c.rate, c.block);
    p.inputMute.muted = false;
    p.pitchDetector.start();

    ASSERT_TRUE(p.toneEngine->getLeftModel().hasModel()) << p.toneEngine->getLeftModel().getLastError();
    ASSERT_TRUE(p.toneEngine->getRightModel().hasModel()) << p.toneEngine->getRightModel().getLastError();
    for (int slot = 0; slot < moduleSlotCount; ++slot)
        ASSERT_NE(p.toneEngine->getModules().instance(slot), nullptr) << "module slot " << slot << " is empty";

    juce::AudioBuffer<float> buffer(c.channels, c.block);
    juce::MidiBuffer midi;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    double phase = 0.0;
    double outputEnergy = 0.0;
    bool finite = true;
    std::size_t blockingCalls = 0; // blocks that made one beyond the framework players' own locks
    std::string firstBlockingCall;
    std::vector<const void*> playerMutexes; // the framework players' own, found before the counted blocks
    std::size_t playerLocks = 0;

    auto runBlock = [&](int k, bool counted) {
        for (auto* param : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(param);
            if (param == ampModel || ranged == nullptr || ranged->getNumSteps() == 2)
                continue;
            param->setValueNotifyingHost(unit(rng));
        }
        // Muted for half a second in every second and a half: ramps down, clears the output, ramps up again.
        p.inputMute.muted = std::fmod(k * c.block / c.rate, 1.5) >= 1.0;
        for (int i = 0; i < c.block; ++i)
        {
            const float s = 0.2f * float(std::sin(phase)) * float(1.0 + std::sin(phase * 0.0031));
            phase += 2.0 * 3.14159265358979 * 110.0 / c.rate;
            for (int ch = 0; ch < c.channels; ++ch)
                buffer.setSample(ch, i, s);
        }
        std::size_t allocations = 0;
        if (counted)
        {
            testing::ScopedAllocationCount count;
            testing::ScopedBlockingCallCount blocking;
            p.processBlock(buffer, midi);
            allocations = count.count();
            const std::size_t locks = blocking.countOf("pthread_mutex_lock");
            playerLocks += locks;
            const auto locked = blocking.mutexesLocked();
            const bool otherMutex = std::any_of(locked.begin(), locked.end(), [&](const void* m) {
                return std::find(playerMutexes.begin(), playerMutexes.end(), m) == playerMutexes.end();
            });
            if ((blocking.count() > locks || otherMutex) && blockingCalls++ == 0)
                firstBlockingCall = std::string(blocking.firstCall()) + " (" + std::to_string(blocking.count())
                                    + " calls, " + std::to_string(locks) + " of them mutex locks"
                                    + (otherMutex ? ", one not a player's" : "") + ") in block " + std::to_string(k);
        }
        else
        {
            p.processBlock(buffer, midi);
        }
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.block; ++i)
            {
                const float y = buffer.getSample(ch, i);
                finite = finite && std::isfinite(y);
                outputEnergy += double(y) * y;
            }
        return allocations;
    };

    // Warm-up: the first blocks grow the model's per-thread buffers.
    for (int k = 0; k < 20; ++k)
        runBlock(k, false);

    // A take with marker, count-in, clicks throughout and a backing track, and both review players on top.
    const auto tracks =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("whole-chain-tracks");
    tracks.createDirectory();
    juce::WavAudioFormat wav;
    for (const char* name : { "backing.wav", "review-wet.wav", "review-backing.wav" })
        ASSERT_TRUE(testing::writeAudioFile(tracks.getChildFile(name), wav, 44100.0, 12 * 44100, [](int i) {
            const float s = 0.1f * float(std::sin(double(i) * 0.03));
            return std::pair { s, -s };
        }));
    ASSERT_TRUE(p.backingPlayer.setFile(tracks.getChildFile("backing.wav").getFullPathName()));
    ASSERT_TRUE(p.reviewWetPlayer.setFile(tracks.getChildFile("review-wet.wav").getFullPathName()));
    ASSERT_TRUE(p.reviewBackingPlayer.setFile(tracks.getChildFile("review-backing.wav").getFullPathName()));
    for (auto* player : { &p.backingPlayer, &p.reviewWetPlayer, &p.reviewBackingPlayer })
    {
        juce::AudioBuffer<float> pulled(c.channels, c.block);
        player->start(0.0);
        {
            testing::ScopedBlockingCallCount alone;
            for (int k = 0; k < 8; ++k)
                player->render(pulled);
            const auto mutexes = alone.mutexesLocked();
            playerMutexes.insert(playerMutexes.end(), mutexes.begin(), mutexes.end());
            ASSERT_EQ(alone.count(), alone.countOf("pthread_mutex_lock")) << alone.firstCall();
        }
        player->stop();
        ASSERT_TRUE(player->rewind());
    }
    TakeOptions take;
    take.click = true;
    take.grid = { 180.0, 4, 1, -6.0f, true };
    p.inputMute.muted = false;
    const auto started = p.startTake(take);
    ASSERT_TRUE(started.wasOk()) << started.getErrorMessage();
    ASSERT_TRUE(p.pendingBacking);
    p.reviewStartPending = true;

    // Eight seconds of audio, or at least two hundred blocks.
    const int blocks = std::max(200, int(8.0 * c.rate / c.block));
    std::size_t allocations = 0;
    for (int k = 0; k < blocks; ++k)
        allocations += runBlock(k, true);
    p.pitchDetector.stop();
    const bool clicked = p.metronome.isActive();
    const bool backingPlayed = p.backingPlayer.isPlaying();
    const auto recorded = p.takeRecorder.getRecordedSamples();
    p.takeRecorder.stop(false, {});
    tracks.deleteRecursively();

    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(blockingCalls, 0u) << "first: " << firstBlockingCall;
    EXPECT_GT(playerLocks, 0u) << "the players never pulled, so the count proves nothing about them";
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(backingPlayed);
    EXPECT_GT(recorded, 0) << "the take recorded nothing";
    EXPECT_TRUE(finite);
    EXPECT_GT(outputEnergy, 0.0) << "the chain played nothing, so the count proves nothing";
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, WholeChain,
                         ::testing::Values(ChainCase { 44100.0, 64, 2 }, ChainCase { 48000.0, 128, 2 },
                                           ChainCase { 48000.0, 512, 1 }, ChainCase { 44100.0, 2048, 2 },
                                           ChainCase { 96000.0, 256, 2 }),
                         [](const ::testing::TestParamInfo<ChainCase>& row) {
                             return std::to_string(int(row.param.rate)) + "Hz_" + std::to_string(row.param.block)
                                    + (row.param.channels == 1 ? "_mono" : "_stereo");
                         });
} // namespace
} // namespace veltrane
