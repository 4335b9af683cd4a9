// A take on the processor end to end: the marker, the count-in and the backing start where the grid says, the
// three stems stay sample-aligned, and a device restart or an oversized block never leaves them unequal.
#include "recording/TakeManifest.h"
#include "takes-engine/AudioFileFixture.h"
#include "takes-engine/TakeFixture.h"

namespace veltrane
{
namespace
{
class TakeTimeline : public testing::TakeFixture
{
protected:
    void TearDown() override
    {
        TakeFixture::TearDown();
        tracks.deleteRecursively();
    }

    // A backing file whose first sample is an impulse of 0.8, then 0.1 for 0.2 s.
    juce::File impulseTrack(double fileRate)
    {
        tracks.createDirectory();
        auto file = tracks.getChildFile("impulse.wav");
        juce::WavAudioFormat wav;
        EXPECT_TRUE(testing::writeAudioFile(file, wav, fileRate, int(0.2 * fileRate), [](int i) {
            const float s = i == 0 ? 0.8f : 0.1f;
            return std::pair { s, s };
        }));
        return file;
    }

    static TakeOptions countInTake()
    {
        TakeOptions options;
        options.title = "timeline";
        options.click = true;
        options.grid = { 120.0, 4, 1, -10.0f, false };
        return options;
    }

    // Where sounds start in the output: the sample before the first non-zero one after at least 1 ms of silence
    // (a click's first sample is sin(0) = 0).
    static std::vector<int> soundStarts(const std::vector<float>& out, int from, int to, int quietNeeded)
    {
        std::vector<int> starts;
        int quiet = quietNeeded;
        for (int i = from; i < to; ++i)
        {
            if (out[std::size_t(i)] == 0.0f)
            {
                ++quiet;
                continue;
            }
            if (quiet >= quietNeeded)
                starts.push_back(i - 1);
            quiet = 0;
        }
        return starts;
    }

    juce::File tracks = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("timeline-" + juce::String::toHexString(juce::Random().nextInt64()));
};

TEST_F(TakeTimeline, MarkerCountInAndBackingStartAtTheirSamples)
{
    struct DeviceCase
    {
        double rate;
        int block;
    };
    for (const auto c : { DeviceCase { 48000.0, 480 }, DeviceCase { 44100.0, 512 } })
    {
        SCOPED_TRACE(c.rate);
        p.prepareToPlay(c.rate, c.block);
        p.inputMute.muted = false;
        ASSERT_TRUE(p.backingPlayer.setFile(impulseTrack(c.rate).getFullPathName()));
        const auto options = countInTake();
        ASSERT_TRUE(p.startTake(options).wasOk());
        ASSERT_TRUE(p.pendingBacking);

        const auto gridStart = std::llround(3.7 * c.rate);
        // The guitar hits exactly at bar 1.
        const std::int64_t first = samplesRun;
        const auto guitar = [&](std::int64_t i) { return i - first == gridStart ? 0.5f : 0.0f; };
        const auto out = run(int(4.2 * c.rate / c.block), guitar, 2, c.block);
        stopAndFinish();

        const auto dry = stem("dry");
        const auto wet = stem("wet");
        const auto backing = stem("backing");
        ASSERT_GT(dry.getNumSamples(), 0);
        EXPECT_EQ(dry.getNumSamples(), int(out.size())) << "the stems begin with the hand-off block";
        EXPECT_EQ(wet.getNumSamples(), dry.getNumSamples());
        EXPECT_EQ(backing.getNumSamples(), dry.getNumSamples());

        // Beeps in the backing stem at 0, 0.6 and 1.2 s; the backing's impulse at bar 1, on the same sample as
        // the guitar's in the dry and wet stems.
        std::vector<float> backingLeft(backing.getReadPointer(0), backing.getReadPointer(0) + backing.getNumSamples());
        const auto beeps = soundStarts(backingLeft, 0, int(gridStart) + 1, int(0.001 * c.rate));
        ASSERT_EQ(beeps.size(), 4u) << "three beeps, then the backing; no clicks in the backing stem";
        EXPECT_EQ(beeps[0], 0);
        EXPECT_NEAR(beeps[1], 0.6 * c.rate, 1.0);
        EXPECT_NEAR(beeps[2], 1.2 * c.rate, 1.0);
        EXPECT_EQ(beeps[3], gridStart - 1) << "the backing's first sample is its impulse";
        EXPECT_NEAR(backing.getSample(0, int(gridStart)), 0.8f, 0.02f);
        EXPECT_NEAR(backing.getSample(1, int(gridStart)), 0.8f, 0.02f);
        EXPECT_EQ(firstAbove(dry, 0.25f), gridStart);
        EXPECT_EQ(firstAbove(dry, 0.25f, 1), gridStart);
        EXPECT_EQ(firstAbove(wet, 1e-3f), gridStart) << "nothing but the guitar in the wet stem";

        // The count-in is heard on the output only: accent at 1.7 s, then 2.2, 2.7 and 3.2 s. What the output holds
        // beyond the backing stem (and the silent wet signal) is the clicks.
        std::vector<float> clicksOnly(out.size());
        for (std::size_t i = 0; i < out.size() && int(i) < backing.getNumSamples(); ++i)
        {
            const float extra = out[i] - backing.getSample(0, int(i));
            clicksOnly[i] = std::abs(extra) > 1e-6f ? extra : 0.0f; // above the stem's 24-bit rounding
        }
        const auto clicks = soundStarts(clicksOnly, 0, int(gridStart), int(0.001 * c.rate));
        ASSERT_EQ(clicks.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(clicks[k], std::llround((1.7 + 0.5 * double(k)) * c.rate)) << "click " << k;
        EXPECT_FALSE(p.metronome.isActive()) << "no clicks during the take: idle from bar 1";

        recording::TakeManifest written;
        ASSERT_TRUE(recording::readTakeManifest(p.takeRecorder.getTakeFolder(), written));
        ASSERT_TRUE(written.grid.has_value());
        EXPECT_NEAR(written.grid->gridStartSeconds * c.rate, double(gridStart), 0.5);
    }
}

// The recorder reports recording before the audio thread takes the start over; blocks in between stay out of
// every stem, so the marker still opens the backing stem.
TEST_F(TakeTimeline, StemsBeginWithTheHandOffBlock)
{
    ASSERT_TRUE(p.startTake({}).wasOk());
    p.takeStartPending = false;
    run(3, [](std::int64_t) { return 0.3f; });
    p.takeStartPending = true;
    run(10, [](std::int64_t) { return 0.3f; });
    stopAndFinish();
    for (const char* role : { "dry", "wet", "backing" })
        EXPECT_EQ(stem(role).getNumSamples(), 10 * blockSize) << role;
    EXPECT_EQ(firstAbove(stem("backing"), 0.0f), 1) << "the marker's first beep opens the stem";
    EXPECT_EQ(p.takeRecorder.getRecordedSamples(), 10 * blockSize);
}

TEST_F(TakeTimeline, DeviceRestartAbortsWithEqualStems)
{
    ASSERT_TRUE(p.backingPlayer.setFile(impulseTrack(48000.0).getFullPathName()));
    TakeOptions options;
    options.syncMarker = false;
    ASSERT_TRUE(p.startTake(options).wasOk());
    const auto startedIn = p.takeRecorder.getTakeFolder();
    run(50, [](std::int64_t i) { return 0.2f * float(std::sin(double(i) * 0.05)); });

    p.prepareToPlay(rate, blockSize);
    EXPECT_EQ(p.takeRecorder.getState(), recording::RecState::saving);
    EXPECT_TRUE(p.inputMute.muted.load());
    EXPECT_FALSE(p.takeStartPending.load());
    waitWhileSaving();
    ASSERT_EQ(p.takeRecorder.getState(), recording::RecState::aborted);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().message, "audio device restarted");

    const auto folder = p.takeRecorder.getTakeFolder();
    EXPECT_EQ(folder.getFullPathName(), startedIn.getFullPathName() + "-aborted");
    for (const char* role : { "dry", "wet", "backing" })
    {
        const auto s = stem(role);
        EXPECT_EQ(s.getNumChannels(), 2) << role;
        EXPECT_EQ(s.getNumSamples(), 50 * blockSize) << role;
    }
    EXPECT_NEAR(stem("backing").getSample(0, 0), 0.8f, 0.02f) << "no marker: the backing starts at once";
    recording::TakeManifest written;
    ASSERT_TRUE(recording::readTakeManifest(folder, written));
    EXPECT_EQ(written.status, "aborted");
    EXPECT_FALSE(p.backingPlayer.isPlaying());
}

TEST_F(TakeTimeline, OversizedBlockIsDroppedFromEveryStemAlike)
{
    ASSERT_TRUE(p.startTake({}).wasOk());
    run(4);
    const int oversized = p.stemScratch.getNumSamples() + 1;
    run(1, {}, 2, oversized);
    run(4);
    stopAndFinish();
    EXPECT_EQ(p.takeRecorder.getDroppedSamples(), oversized) << "counted once, not per stem";
    for (const char* role : { "dry", "wet", "backing" })
        EXPECT_EQ(stem(role).getNumSamples(), 8 * blockSize) << role;
}

TEST_F(TakeTimeline, MonoTakeOfAMonoDevice)
{
    p.setPlayConfigDetails(1, 1, rate, blockSize);
    p.prepareToPlay(rate, blockSize);
    p.inputMute.muted = false;
    EXPECT_EQ(p.takeChannels, 1);
    ASSERT_TRUE(p.startTake({}).wasOk());
    run(6, [](std::int64_t) { return 0.3f; }, 1);
    stopAndFinish();
    for (const char* role : { "dry", "wet", "backing" })
    {
        const auto s = stem(role);
        EXPECT_EQ(s.getNumChannels(), 1) << role;
        EXPECT_EQ(s.getNumSamples(), 6 * blockSize) << role;
    }
    EXPECT_EQ(p.takeRecorder.getDroppedSamples(), 0);
}

TEST_F(TakeTimeline, ReviewPlayersStartTogetherAndATakeStopsThem)
{
    tracks.createDirectory();
    const auto wetFile = tracks.getChildFile("wet.wav");
    const auto backingFile = tracks.getChildFile("backing.wav");
    ASSERT_TRUE(testing::writeConstantWav(wetFile, rate, 9600, 0.25f, 0.25f));
    ASSERT_TRUE(testing::writeConstantWav(backingFile, rate, 9600, 0.125f, 0.125f));
    ASSERT_TRUE(p.reviewWetPlayer.setFile(wetFile.getFullPathName()));
    ASSERT_TRUE(p.reviewBackingPlayer.setFile(backingFile.getFullPathName()));
    p.inputMute.muted = true;
    run(30); // the input ramp reaches silence and the output is cleared
    p.reviewReady = true;
    p.reviewStartPending = true;
    const auto out = run(2);
    EXPECT_NEAR(out[0], 0.375f, 1e-4f) << "both from the first sample of the block";
    EXPECT_NEAR(out[700], 0.375f, 1e-4f);

    p.inputMute.muted = false;
    ASSERT_TRUE(p.startTake({}).wasOk());
    EXPECT_FALSE(p.reviewWetPlayer.isPlaying());
    EXPECT_FALSE(p.reviewBackingPlayer.isPlaying());
    EXPECT_FALSE(p.reviewReady);
    EXPECT_TRUE(p.reviewWetPlayer.isLoaded()) << "the players keep their files";
}
} // namespace
} // namespace veltrane
