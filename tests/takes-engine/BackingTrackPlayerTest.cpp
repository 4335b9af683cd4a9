#include "engine/BackingTrackPlayer.h"
#include "takes-engine/AudioFileFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace veltrane
{
namespace
{
using testing::writeAudioFile;
using testing::writeConstantWav;

class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }

    // Renders `total` samples in blocks of `block` into `channels` channels and returns them end to end.
    static std::vector<std::vector<float>> renderFor(BackingTrackPlayer& player, int total, int block, int channels = 2)
    {
        auto out = std::vector<std::vector<float>>(std::size_t(channels));
        juce::AudioBuffer<float> buffer(channels, block);
        for (int done = 0; done < total; done += block)
        {
            const int n = std::min(block, total - done);
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), channels, n);
            player.render(view);
            for (int ch = 0; ch < channels; ++ch)
                out[std::size_t(ch)].insert(out[std::size_t(ch)].end(), view.getReadPointer(ch),
                                            view.getReadPointer(ch) + n);
        }
        return out;
    }

    // Loads the track, prepares for the rate and block size, rewinds and starts at once.
    static bool loadAndStart(BackingTrackPlayer& player, const juce::File& track, double rate, int block)
    {
        if (!player.setFile(track.getFullPathName()))
            return false;
        player.prepare(rate, block);
        if (!player.rewind())
            return false;
        player.start(0.0);
        return true;
    }

    static int firstNonZero(const std::vector<float>& samples)
    {
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (samples[i] != 0.0f)
                return int(i);
        return -1;
    }

    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("player-test-" + juce::String::toHexString(juce::Random().nextInt64()));
};

TEST_F(PlayerTest, UnusablePathsLeaveNothingLoaded)
{
    const auto empty = file("empty.wav");
    ASSERT_TRUE(writeConstantWav(empty, 48000.0, 0, 0.0f, 0.0f));
    const auto garbage = file("garbage.wav");
    ASSERT_TRUE(garbage.replaceWithText("not audio at all"));

    BackingTrackPlayer player;
    player.prepare(48000.0, 512);
    for (const juce::String& path : { juce::String(), folder.getFullPathName(), file("missing.wav").getFullPathName(),
                                      juce::String("relative.wav"), empty.getFullPathName(),
                                      garbage.getFullPathName() })
    {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(player.setFile(path));
        EXPECT_FALSE(player.isLoaded());
        EXPECT_TRUE(player.getFilePath().isEmpty());
        EXPECT_EQ(player.getLengthSeconds(), 0.0);
        EXPECT_FALSE(player.rewind());
    }
}

TEST_F(PlayerTest, ChainIsBuiltOnlyOnceTheDeviceRateIsKnown)
{
    const auto track = file("track.wav");
    ASSERT_TRUE(writeConstantWav(track, 44100.0, 4410, 0.5f, 0.5f));
    BackingTrackPlayer player;
    ASSERT_TRUE(player.setFile(track.getFullPathName()));
    EXPECT_TRUE(player.isLoaded());
    EXPECT_DOUBLE_EQ(player.getLengthSeconds(), 0.1);
    EXPECT_DOUBLE_EQ(player.getFileSampleRate(), 44100.0);
    EXPECT_FALSE(player.rewind()) << "no device rate yet, so no chain";

    player.prepare(48000.0, 256);
    EXPECT_TRUE(player.rewind());
    player.start(0.0);
    const auto out = renderFor(player, 2048, 256);
    EXPECT_NEAR(out[0][1000], 0.5f, 1e-3f) << "resampled from 44100 to 48000 Hz";
}

TEST_F(PlayerTest, StartDelayIsCountedInDeviceSamplesAcrossBlocks)
{
    const auto track = file("track.wav");
    ASSERT_TRUE(writeConstantWav(track, 48000.0, 4800, 0.5f, 0.25f));
    for (const int block : { 64, 512, 1000 })
    {
        SCOPED_TRACE(block);
        BackingTrackPlayer player;
        ASSERT_TRUE(player.setFile(track.getFullPathName()));
        player.prepare(48000.0, block);
        ASSERT_TRUE(player.rewind());
        player.start(1.7);
        const auto out = renderFor(player, 81600 + 4 * block, block);
        EXPECT_EQ(firstNonZero(out[0]), 81600);
        EXPECT_EQ(firstNonZero(out[1]), 81600);
        EXPECT_NEAR(out[0][81600 + 100], 0.5f, 1e-4f);
        EXPECT_NEAR(out[1][81600 + 100], 0.25f, 1e-4f);
    }
}

TEST_F(PlayerTest, NothingPlaysUntilStartedAndStopDisarmsAPendingDelay)
{
    const auto track = file("track.wav");
    ASSERT_TRUE(writeConstantWav(track, 48000.0, 4800, 0.5f, 0.5f));
    BackingTrackPlayer player;
    ASSERT_TRUE(player.setFile(track.getFullPathName()));
    player.prepare(48000.0, 128);
    EXPECT_EQ(firstNonZero(renderFor(player, 1024, 128)[0]), -1);
    player.start(0.01);
    player.stop();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.pendingStartSamples.load(), -1);
    EXPECT_EQ(firstNonZero(renderFor(player, 1024, 128)[0]), -1);
}

TEST_F(PlayerTest, SeekClampsToTheFileAndResumesPlayback)
{
    const auto track = file("track.wav");
    ASSERT_TRUE(writeConstantWav(track, 48000.0, 9600, 0.5f, 0.5f)); // 0.2 s
    BackingTrackPlayer player;
    ASSERT_TRUE(player.setFile(track.getFullPathName()));
    player.prepare(48000.0, 256);

    struct SeekCase
    {
        double seconds;
        std::int64_t expected;
    };
    for (const auto c : { SeekCase { -3.0, 0 }, SeekCase { 0.1, 4800 }, SeekCase { 0.00001, 0 },
                          SeekCase { 0.05002, 2401 }, SeekCase { 9.0, 9600 } })
    {
        SCOPED_TRACE(c.seconds);
        ASSERT_TRUE(player.setPosition(c.seconds));
        EXPECT_EQ(player.getReadPosition(), c.expected);
        EXPECT_FALSE(player.isPlaying()) << "a stopped player stays stopped";
    }

    player.start(0.0);
    renderFor(player, 512, 256);
    ASSERT_TRUE(player.setPosition(0.05));
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.pendingStartSamples.load(), 0) << "resumes at once";
}

TEST_F(PlayerTest, GainIsRampedAndSilentAtTheFloor)
{
    const auto track = file("track.wav");
    ASSERT_TRUE(writeConstantWav(track, 48000.0, 9600, 0.5f, 0.5f));
    BackingTrackPlayer player;
    player.gainDb = -6.0f;
    ASSERT_TRUE(loadAndStart(player, track, 48000.0, 480));
    const float startGain = std::pow(10.0f, -6.0f * 0.05f);
    auto out = renderFor(player, 960, 480);
    EXPECT_NEAR(out[0][100], 0.5f * startGain, 1e-4f) << "prepare starts the ramp at the set gain";

    player.gainDb = 0.0f;
    out = renderFor(player, 1920, 480);
    EXPECT_GT(out[0][0], 0.5f * startGain);
    EXPECT_LT(out[0][958], 0.4999f) << "still ramping before 960 samples";
    EXPECT_NEAR(out[0][959], 0.5f, 1e-4f);
    EXPECT_NEAR(out[0][1500], 0.5f, 1e-4f);

    for (const float floor : { -60.0f, -90.0f })
    {
        SCOPED_TRACE(floor);
        player.gainDb = floor;
        out = renderFor(player, 1920, 480);
        EXPECT_EQ(out[0][1000], 0.0f);
        EXPECT_EQ(out[1][1919], 0.0f);
        player.gainDb = 0.0f;
        renderFor(player, 1920, 480);
    }
}

TEST_F(PlayerTest, MonoDestinationGetsTheAverageOfBothChannels)
{
    const auto track = file("track.wav");
    ASSERT_TRUE(writeConstantWav(track, 48000.0, 4800, 0.4f, 0.2f));
    BackingTrackPlayer player;
    player.gainDb = -6.0f;
    ASSERT_TRUE(loadAndStart(player, track, 48000.0, 256));
    const auto out = renderFor(player, 1024, 256, 1);
    EXPECT_NEAR(out[0][500], 0.3f * std::pow(10.0f, -0.3f), 1e-4f);
}

TEST_F(PlayerTest, OversizedBlockRendersSilenceWithoutAdvancing)
{
    const auto track = file("track.wav");
    ASSERT_TRUE(writeAudioFile(track, *std::make_unique<juce::WavAudioFormat>(), 48000.0, 9600,
                               [](int i) { return std::pair { float(i) / 9600.0f, 0.0f }; }));
    BackingTrackPlayer player;
    ASSERT_TRUE(loadAndStart(player, track, 48000.0, 256)); // scratch holds 4096 frames
    EXPECT_EQ(firstNonZero(renderFor(player, 5000, 5000)[0]), -1);
    const auto out = renderFor(player, 256, 256);
    EXPECT_NEAR(out[0][200], 200.0f / 9600.0f, 1e-4f) << "the file did not move";
}

// Each of the formats the record and review dialogs offer, written and read back through the system codecs.
TEST_F(PlayerTest, ReadsEveryOfferedFormat)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    struct FormatCase
    {
        juce::AudioFormat* format;
        const char* name;
        float tolerance;
    };
    for (const auto c : { FormatCase { &wav, "t.wav", 1e-4f }, FormatCase { &aiff, "t.aiff", 1e-4f },
                          FormatCase { &flac, "t.flac", 1e-4f }, FormatCase { &ogg, "t.ogg", 0.05f } })
    {
        SCOPED_TRACE(c.name);
        const auto track = file(c.name);
        ASSERT_TRUE(writeAudioFile(track, *c.format, 44100.0, 8820, [](int i) {
            const float s = 0.5f * float(std::sin(2.0 * juce::MathConstants<double>::pi * 441.0 * i / 44100.0));
            return std::pair { s, -s };
        }));
        BackingTrackPlayer player;
        ASSERT_TRUE(loadAndStart(player, track, 44100.0, 441));
        EXPECT_NEAR(player.getLengthSeconds(), 0.2, 0.01);
        const auto out = renderFor(player, 4410, 441);
        double peak = 0.0;
        for (int i = 1000; i < 4000; ++i)
        {
            peak = std::max(peak, double(std::abs(out[0][std::size_t(i)])));
            EXPECT_NEAR(out[1][std::size_t(i)], -out[0][std::size_t(i)], 2.0f * c.tolerance);
        }
        EXPECT_NEAR(peak, 0.5, 0.05);
    }
}

// The audio thread still inside the player (simulated by holding its counter): nothing it may hold is destroyed.
TEST_F(PlayerTest, ChainStillInUseIsParkedNeverReleased)
{
    const auto first = file("first.wav");
    const auto second = file("second.wav");
    ASSERT_TRUE(writeConstantWav(first, 48000.0, 4800, 0.5f, 0.5f));
    ASSERT_TRUE(writeConstantWav(second, 48000.0, 4800, 0.25f, 0.25f));
    auto player = std::make_unique<BackingTrackPlayer>();
    ASSERT_TRUE(player->setFile(first.getFullPathName()));
    player->prepare(48000.0, 256);
    player->start(0.0);

    player->inUse = 1;
    EXPECT_FALSE(player->setPosition(0.05)) << "the seek gives up";
    EXPECT_TRUE(player->isPlaying()) << "and playback is restored";
    ASSERT_TRUE(player->setFile(second.getFullPathName()));
    EXPECT_EQ(player->getParkedChainCount(), 1);
    player->inUse = 0;

    ASSERT_TRUE(player->rewind());
    player->start(0.0);
    const auto out = renderFor(*player, 1024, 256);
    EXPECT_NEAR(out[0][500], 0.25f, 1e-4f) << "the new file plays";
    player.reset(); // the parked chain goes with the player, after its reader thread
}

// A real audio thread renders all along while the message thread seeks and swaps files under it.
TEST_F(PlayerTest, FilesAndSeeksChangeWhileTheAudioThreadRenders)
{
    const auto first = file("first.wav");
    const auto second = file("second.wav");
    ASSERT_TRUE(writeConstantWav(first, 48000.0, 24000, 0.5f, 0.5f));
    ASSERT_TRUE(writeConstantWav(second, 48000.0, 24000, 0.25f, 0.25f));
    BackingTrackPlayer player;
    player.prepare(48000.0, 256);
    ASSERT_TRUE(player.setFile(first.getFullPathName()));

    std::atomic<bool> running { true };
    std::atomic<bool> restart { true };
    std::atomic<float> last { 0.0f };
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 256);
        while (running)
        {
            if (restart.exchange(false))
                player.start(0.0);
            player.render(buffer);
            last = buffer.getSample(0, 255);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int k = 0; k < 20; ++k)
    {
        EXPECT_TRUE(player.setPosition(0.01 * k));
        ASSERT_TRUE(player.setFile((k % 2 == 0 ? second : first).getFullPathName()));
        ASSERT_TRUE(player.rewind());
        restart = true;
    }
    // The last file set was the first one: once started again it plays.
    for (int wait = 0; wait < 2000 && std::abs(last.load() - 0.5f) > 1e-4f; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    running = false;
    audio.join();
    EXPECT_NEAR(last.load(), 0.5f, 1e-4f);
    EXPECT_EQ(player.getParkedChainCount(), 0) << "the audio thread always left within the wait";
}

TEST(PlayerIdleWait, ReturnsAsSoonAsTheCounterFalls)
{
    std::atomic<int> counter { 1 };
    std::thread leaver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        counter = 0;
    });
    EXPECT_TRUE(BackingTrackPlayer::waitUntilIdle(counter));
    leaver.join();
    counter = 1;
    EXPECT_FALSE(BackingTrackPlayer::waitUntilIdle(counter));
}
} // namespace
} // namespace veltrane
