#include "recording/TakeManifest.h"
#include "takes-engine/TakeFixture.h"

namespace veltrane
{
namespace
{
using TakeStart = testing::TakeFixture;

juce::String today() { return recording::takeFolderDate(juce::Time::getCurrentTime()); }

TEST_F(TakeStart, RefusesInOrderWithItsTexts)
{
    // Not prepared, and the review playing: the refusal comes after the review was stopped.
    {
        VeltraneAudioProcessor fresh;
        fresh.inputMute.muted = false;
        fresh.reviewReady = true;
        fresh.reviewStartPending = true;
        const auto result = fresh.startTake({});
        EXPECT_EQ(result.getErrorMessage(), "Audio device isn't running yet.");
        EXPECT_FALSE(fresh.reviewReady);
        EXPECT_FALSE(fresh.reviewStartPending.load());
    }

    p.inputMute.muted = true;
    p.reviewReady = true;
    EXPECT_EQ(p.startTake({}).getErrorMessage(), "Input is muted. Click MUTED in the header to go Live, then record.");
    EXPECT_TRUE(p.reviewReady) << "a muted refusal touches nothing";
    p.inputMute.muted = false;

    ASSERT_TRUE(p.startTake({}).wasOk());
    EXPECT_FALSE(p.reviewReady);
    run(2);
    p.inputMute.muted = true;
    EXPECT_EQ(p.startTake({}).getErrorMessage(), "A take is already recording.") << "tested before the mute";

    p.takeRecorder.stop(false, {});
    ASSERT_EQ(p.takeRecorder.getState(), recording::RecState::saving);
    EXPECT_EQ(p.startTake({}).getErrorMessage(),
              juce::String::fromUTF8("The last take is still saving — try again in a second."));
    waitWhileSaving();
    EXPECT_EQ(p.takeRecorder.getState(), recording::RecState::idle);
}

TEST_F(TakeStart, TakesRootThatIsNoFolderIsRefused)
{
    const auto root = recording::takesRoot();
    root.deleteRecursively();
    ASSERT_TRUE(root.replaceWithText("in the way"));
    EXPECT_EQ(p.startTake({}).getErrorMessage(), "Couldn't create a take folder in ~/Music/Veltrane/Takes.");
    EXPECT_EQ(p.takeRecorder.getState(), recording::RecState::idle);
    root.deleteFile();
}

TEST_F(TakeStart, NumbersTakesPerDayAndTitle)
{
    const auto root = recording::takesRoot();
    const auto d = today();
    struct NumberCase
    {
        const char* title;
        std::vector<juce::String> existing;
        juce::String expectedFolder; // after the date and "-"
    };
    const NumberCase cases[] = {
        { "", {}, "take-take01" },
        { "Riff Idea!", { d + "-riff-idea-take01", d + "-riff-idea-take03-aborted" }, "riff-idea-take04" },
        { "Riff Idea!", { d + "-riff-idea-take" }, "riff-idea-take01" },
        { "Riff Idea!", { "2001-01-01-riff-idea-take07", d + "-riff-take05" }, "riff-idea-take01" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expectedFolder.toStdString());
        root.deleteRecursively();
        root.createDirectory();
        for (const auto& name : c.existing)
            ASSERT_TRUE(root.getChildFile(name).createDirectory());
        TakeOptions options;
        options.title = c.title;
        ASSERT_TRUE(p.startTake(options).wasOk());
        const auto folder = root.getChildFile(d + "-" + c.expectedFolder);
        EXPECT_EQ(p.takeRecorder.getTakeFolder(), folder);
        for (const char* role : { "dry", "wet", "backing" })
            EXPECT_TRUE(folder.getChildFile(c.expectedFolder + "-" + role + ".wav").existsAsFile()) << role;
        run(2);
        stopAndFinish();
    }

    root.deleteRecursively();
    root.createDirectory();
    ASSERT_TRUE(root.getChildFile(d + "-full-take99").createDirectory());
    TakeOptions full;
    full.title = "Full";
    EXPECT_EQ(p.startTake(full).getErrorMessage(), "Couldn't create a take folder in ~/Music/Veltrane/Takes.");
}

TEST_F(TakeStart, FirstManifestDescribesTheTake)
{
    struct ManifestCase
    {
        bool marker;
        bool click;
        double bpm;
        int beats;
        int countIn;
        bool gridStored;
        double gridStart;
        double backingDelay;
    };
    for (const auto c : { ManifestCase { true, false, 120.0, 4, 1, false, 0.0, 1.7 },
                          ManifestCase { false, true, 90.0, 3, 2, true, 4.0, 4.0 },
                          ManifestCase { true, true, 300.0, 4, 9, true, 1.7 + 4 * 4 * 60.0 / 240.0, 5.7 } })
    {
        SCOPED_TRACE(c.bpm);
        TakeOptions options;
        options.title = "Blues in A";
        options.backingTrackId = "track-7";
        options.sourcePresetId = "preset-3";
        options.syncMarker = c.marker;
        options.click = c.click;
        options.grid = { c.bpm, c.beats, c.countIn, -12.0f, true };
        ASSERT_TRUE(p.startTake(options).wasOk());
        EXPECT_TRUE(p.takeStartPending.load());
        EXPECT_EQ(p.pendingSyncMarker, c.marker);
        EXPECT_EQ(p.pendingClick, c.click);
        EXPECT_FALSE(p.pendingBacking) << "no backing file loaded";
        EXPECT_DOUBLE_EQ(p.pendingPreRollSeconds, c.marker ? 1.7 : 0.0);
        EXPECT_NEAR(p.pendingBackingDelaySeconds, c.backingDelay, 1e-9);

        recording::TakeManifest written;
        ASSERT_TRUE(recording::readTakeManifest(p.takeRecorder.getTakeFolder(), written));
        EXPECT_EQ(written.status, "recording");
        EXPECT_EQ(written.title, "Blues in A");
        EXPECT_EQ(written.backingTrackId, "track-7");
        EXPECT_EQ(written.presetId, "preset-3");
        EXPECT_EQ(written.sampleRate, rate);
        EXPECT_TRUE(recording::isCanonicalTakeId(written.takeId));
        ASSERT_EQ(written.files.size(), 3u);
        EXPECT_EQ(written.files[2].file, p.takeRecorder.getTakePrefix() + "-backing.wav");
        ASSERT_EQ(written.grid.has_value(), c.gridStored);
        if (c.gridStored)
        {
            EXPECT_NEAR(written.grid->gridStartSeconds, c.gridStart, 1e-9);
            EXPECT_EQ(written.grid->bpm, std::min(c.bpm, 240.0));
            EXPECT_EQ(written.grid->countInBars, std::min(c.countIn, 4));
            EXPECT_EQ(p.getGridSettings().bpm, std::min(c.bpm, 240.0)) << "the metronome plays the take's grid";
        }
        run(2);
        stopAndFinish();
        ASSERT_TRUE(recording::readTakeManifest(p.takeRecorder.getTakeFolder(), written));
        EXPECT_EQ(written.status, "complete");
    }
}

TEST_F(TakeStart, RecorderReportsReachTheEditorAndFinishTheManifest)
{
    // No take ever started: nothing is written, the editor still hears.
    p.takeRecorder.onStateChanged(recording::RecState::idle, "nothing");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].message, "nothing");
    EXPECT_EQ(recording::takesRoot().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);

    ASSERT_TRUE(p.startTake({}).wasOk());
    EXPECT_EQ(reports.back().state, recording::RecState::recording);
    run(2);
    p.backingPlayer.start(0.5);
    stopAndFinish(true);
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports[reports.size() - 2].state, recording::RecState::saving);
    EXPECT_EQ(reports.back().state, recording::RecState::aborted);
    EXPECT_FALSE(p.backingPlayer.isPlaying()) << "the end of a take stops its backing";
    EXPECT_EQ(p.backingPlayer.pendingStartSamples.load(), -1);

    const auto folder = p.takeRecorder.getTakeFolder();
    EXPECT_TRUE(folder.getFileName().endsWith("-aborted"));
    recording::TakeManifest written;
    ASSERT_TRUE(recording::readTakeManifest(folder, written));
    EXPECT_EQ(written.status, "aborted");
    EXPECT_EQ(p.takeManifest.folder, folder);

    // Recording and saving reports leave the manifest alone.
    p.takeManifest.status = "untouched";
    p.takeRecorder.onStateChanged(recording::RecState::saving, {});
    p.takeRecorder.onStateChanged(recording::RecState::recording, {});
    EXPECT_EQ(p.takeManifest.status, "untouched");
    ASSERT_TRUE(recording::readTakeManifest(folder, written));
    EXPECT_EQ(written.status, "aborted");
}
} // namespace
} // namespace veltrane
