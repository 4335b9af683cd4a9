#include "editor/VeltraneAudioProcessorEditor.h"
#include "editor/VeltraneEditorContent.h"
#include "engine/VeltraneAudioProcessor.h"
#include "recording/TakeLibrary.h"
#include "recording/ui/ReviewEdits.h"
#include "recording/ui/ReviewPlayback.h"
#include "recording/ui/TakeReviewModal.h"
#include "recording/ui/TakeReviewTexts.h"
#include "support/MessagePump.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::recording::ui
{
namespace
{
// One block is 480 / 48000 = 0.01 s of audio, so a count of blocks reads directly as hundredths of
// a second.
constexpr double rate = 48000.0;
constexpr int blockSize = 480;

// Writes a stereo 24-bit WAV holding a sine scaled by level; 4.0 s gives 192000 frames. A failed
// ASSERT returns from this helper only, so the calling test carries on and fails later, where the
// stem is needed.
void writeStem(const juce::File& file, double seconds, float level)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream(file.createOutputStream().release());
    ASSERT_NE(stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), rate, 2, 24, {}, 0));
    ASSERT_NE(writer, nullptr);
    // A successfully created writer owns the stream and deletes it, so the pointer is given up
    // here to avoid a double delete. This comes after the null check because a failed
    // createWriterFor leaves ownership with the caller.
    stream.release();
    juce::AudioBuffer<float> buffer(2, int(seconds * rate));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, level * float(std::sin(i * 0.05)));
    writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

// A prepared processor, a complete take of a few seconds in the take library and the dialog, 1520 x 800.
class ReviewFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Folder names are fixed, so takes left by an earlier test would mix with the ones made
        // here.
        takesRoot().deleteRecursively();
        processor.prepareToPlay(rate, blockSize);
        take = makeTake("riff", 4.0, true);
        dialog.setBounds(0, 0, 1520, 800);
        dialog.nowMs = [this] { return nowMs; };
        dialog.onClosed = [this] { ++closes; };
        dialog.onStatus = [this](const juce::String& text, bool isError) {
            statuses.add(text);
            lastStatusWasError = isError;
        };
    }

    void TearDown() override
    {
        // Members declared below the dialog, closes among them, are destroyed before it, so the
        // handler is dropped while they still exist.
        dialog.onClosed = nullptr;
        takesRoot().deleteRecursively();
    }

    // Builds a complete take on disk and returns the manifest that tests pass to openTake. The
    // manifest lists three stems, but no dry audio is written and the backing WAV exists only with
    // withBacking, so a listed file may be missing. The folder name depends on the slug alone: two
    // takes in one test need different slugs.
    TakeManifest makeTake(const juce::String& slug, double seconds, bool withBacking)
    {
        TakeManifest m;
        m.folder = takesRoot().getChildFile("2026-01-02-" + slug + "-take01");
        m.folder.createDirectory();
        m.takeId = newTakeId();
        m.slug = slug;
        m.title = "Riff";
        m.status = takeStatusComplete;
        m.sampleRate = rate;
        for (const auto* role : { "dry", "wet", "backing" })
            m.files.push_back({ role, slug + "-take01-" + role + ".wav", false });
        // The list order above fixes the indexes: 0 is dry, 1 is wet, 2 is backing. Tests that
        // erase or flag a file by index rely on it too.
        writeStem(m.folder.getChildFile(m.files[1].file), seconds, 0.5f);
        if (withBacking)
            writeStem(m.folder.getChildFile(m.files[2].file), seconds, 0.25f);
        EXPECT_TRUE(writeTakeManifest(m));
        return m;
    }

    // Reads take.json afresh, so a check through it proves that an edit was written and not just
    // held in dialog.take.
    TakeManifest onDisk() const
    {
        TakeManifest m;
        EXPECT_TRUE(readTakeManifest(take.folder, m));
        return m;
    }

    // Plays the part of the audio device. A requested start stays pending until a block is
    // processed, so tests run some blocks before they expect a player to be playing.
    void runBlocks(int blocks)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            processor.processBlock(buffer, midi);
        }
    }

    // The clock moves before the handler runs, so the handler sees the new time. Calling it
    // directly makes the save delays exact and free of real waiting.
    void tick(double advanceMs)
    {
        nowMs += advanceMs;
        dialog.timerCallback();
    }

    // Text changes reach the dialog through the message loop, as typing does.
    static void type(juce::TextEditor& editor, const juce::String& text)
    {
        editor.setText(text, true);
        testing::pumpPendingMessages();
    }

    // Looks at the wet player alone. It is still false straight after a start request, which shows
    // in reviewStartPending until a block has run.
    bool armed() const { return processor.reviewWetPlayer.isPlaying(); }

    // Declared before the dialog that is built from it, so it is destroyed after the dialog.
    VeltraneAudioProcessor processor;
    int queues = 0;
    // The callbacks capture this and read rows and working when called, so a test can change both
    // after opening a take. Both are declared after the dialog, so a call from its constructor
    // would read them before they exist.
    TakeReviewModal dialog { processor, ReviewUploads { [this] { return rows; }, [this] { return working; },
                                                        [this] { ++queues; } } };
    std::vector<ReviewUploads::Row> rows;
    bool working = false;
    TakeManifest take;
    // Fake time in milliseconds, moved only by tick.
    double nowMs = 1000.0;
    int closes = 0;
    // Messages the dialog hands to its owner through onStatus, as opposed to those it shows in its
    // own statusLabel.
    juce::StringArray statuses;
    bool lastStatusWasError = false;
};

TEST_F(ReviewFixture, OpensWithPlayersLoadedAndTheCountInAsDefaultInPoint)
{
    take.grid = TakeManifest::Grid { 120.0, 4, 1, 1.5, false };
    ASSERT_TRUE(writeTakeManifest(take));
    // The text is kept to prove that opening only proposes the default in point: the 1.5 from the
    // grid shows in the dialog but must not be saved yet.
    const auto before = take.folder.getChildFile("take.json").loadFileAsString();
    dialog.openTake(take);

    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.playState, TakeReviewModal::PlayState::stopped);
    // The length comes from the audio: 192000 frames at 48000 Hz are 4.0 s.
    EXPECT_NEAR(dialog.lengthSeconds, 4.0, 1e-6);
    EXPECT_TRUE(review::isActive(processor));
    EXPECT_TRUE(dialog.inFromCountIn);
    EXPECT_DOUBLE_EQ(dialog.trimIn, 1.5);
    EXPECT_DOUBLE_EQ(dialog.positionSeconds, 1.5);
    EXPECT_TRUE(dialog.scrubber.inIsDefault);
    EXPECT_EQ(dialog.clockLabel.getText(), "00:01.5 / 00:04.0");
    EXPECT_TRUE(dialog.trimSummaryLabel.getText().startsWith("Starts at the count-in end (00:01.5)"));
    EXPECT_TRUE(dialog.playButton.isEnabled());
    EXPECT_TRUE(dialog.wholeTakeButton.isEnabled()); // the default in point counts as a point
    EXPECT_EQ(take.folder.getChildFile("take.json").loadFileAsString(), before);
    EXPECT_TRUE(dialog.detailsLabel.getText().contains("48.0 kHz"));
}

TEST_F(ReviewFixture, LoadErrorsLeaveThePlaybackControlsOff)
{
    // This processor has not been through prepareToPlay, so loading is refused and the state stays
    // idle. A take that did load would leave it at stopped.
    VeltraneAudioProcessor unprepared;
    TakeReviewModal early(unprepared, {});
    early.setBounds(0, 0, 1520, 800);
    early.openTake(take);
    EXPECT_EQ(early.statusLabel.getText(), "Audio device isn't running yet.");
    EXPECT_FALSE(early.playButton.isEnabled());
    EXPECT_EQ(early.playState, TakeReviewModal::PlayState::idle);
    unprepared.prepareToPlay(rate, blockSize); // opening again once the device runs plays it
    early.openTake(take);
    EXPECT_EQ(early.statusLabel.getText(), "");
    EXPECT_TRUE(early.playButton.isEnabled());
    early.close();

    // Only the manifest in memory loses its wet entry; the WAV is still in the folder. The error
    // shows that the dialog goes by the manifest it is given and doesn't search the folder.
    auto noWet = take;
    noWet.files.erase(noWet.files.begin() + 1);
    dialog.openTake(noWet);
    EXPECT_EQ(dialog.statusLabel.getText(), "Couldn't open the take's wet stem.");
    EXPECT_FALSE(review::isActive(processor));
    EXPECT_FALSE(dialog.scrubber.isEnabled());
    EXPECT_TRUE(dialog.approveButton.isEnabled()); // approval stays usable
}

TEST_F(ReviewFixture, MissingBackingStemPlaysTheWetStemAloneAndEmptiesAnEarlierBacking)
{
    dialog.openTake(take);
    EXPECT_TRUE(processor.reviewBackingPlayer.isLoaded());
    dialog.close();
    // The manifest of this take still lists a backing file that was never written. That must pass
    // without an error text, and the backing loaded for the previous take must not play along with
    // this one.
    const auto bare = makeTake("bare", 2.0, false);
    dialog.openTake(bare);
    EXPECT_EQ(dialog.statusLabel.getText(), "");
    EXPECT_FALSE(processor.reviewBackingPlayer.isLoaded());
    dialog.togglePlayback();
    runBlocks(2);
    EXPECT_TRUE(armed());
}

TEST_F(ReviewFixture, PlayPauseRewindAndTheEnd)
{
    dialog.openTake(take);
    dialog.togglePlayback();
    EXPECT_EQ(dialog.playState, TakeReviewModal::PlayState::playing);
    EXPECT_EQ(dialog.playButton.getButtonText(), juce::String::fromUTF8(reviewText::pause));
    // The press only leaves a request for the audio side; the blocks below pick it up and clear
    // the flag.
    EXPECT_TRUE(processor.reviewStartPending.load());
    runBlocks(10);
    EXPECT_FALSE(processor.reviewStartPending.load());
    EXPECT_TRUE(armed());
    EXPECT_TRUE(processor.reviewBackingPlayer.isPlaying());

    // "⏮" while playing goes on from 0.
    dialog.rewindToStart();
    EXPECT_EQ(dialog.playState, TakeReviewModal::PlayState::playing);
    EXPECT_TRUE(processor.reviewStartPending.load());
    EXPECT_DOUBLE_EQ(dialog.positionSeconds, 0.0);
    // Picks up the restart, so that the pause below meets a running player and not a request still
    // waiting.
    runBlocks(1);

    dialog.togglePlayback();
    EXPECT_EQ(dialog.playState, TakeReviewModal::PlayState::stopped);
    // A pause has to end both forms of playing: the running player and a start that no block has
    // picked up yet. With a start left over, the next block would play again.
    EXPECT_FALSE(armed());
    EXPECT_FALSE(processor.reviewStartPending.load());
    // "⏮" while stopped only moves the playhead.
    dialog.positionSeconds = 2.0;
    dialog.rewindToStart();
    EXPECT_EQ(dialog.playState, TakeReviewModal::PlayState::stopped);
    EXPECT_FALSE(processor.reviewStartPending.load());

    // Within 0.05 s of the end, play starts again at the in point.
    dialog.trimIn = 1.0;
    // With a length of 4.0 this is 3.99, inside the 0.05 s margin, so the press below starts from
    // the in point at 1.0.
    dialog.positionSeconds = dialog.lengthSeconds - 0.01;
    dialog.togglePlayback();
    EXPECT_DOUBLE_EQ(dialog.positionSeconds, 1.0);
    dialog.togglePlayback();

    // The playhead step stops at the end with the playhead resting there.
    dialog.playFrom(3.9);
    runBlocks(1);
    // From 3.9 there is 0.1 s left, which is 10 blocks, and each pass feeds 12. The limit of 40
    // passes turns a playhead that never stops into a failed check instead of an endless loop.
    for (int i = 0; i < 40 && dialog.playState == TakeReviewModal::PlayState::playing; ++i)
    {
        runBlocks(12);
        tick(50.0);
        // A short real pause, because the fake clock gives other threads no time to run.
        juce::Thread::sleep(2);
    }
    EXPECT_EQ(dialog.playState, TakeReviewModal::PlayState::stopped);
    // The match is exact: the playhead is set to the length and does not stay where the last step
    // happened to put it.
    EXPECT_DOUBLE_EQ(dialog.positionSeconds, dialog.lengthSeconds);
    EXPECT_EQ(dialog.playButton.getButtonText(), juce::String::fromUTF8(reviewText::play));
    EXPECT_FALSE(armed());
}

TEST_F(ReviewFixture, ScrubbingSilencesPlaybackAndResumesOnlyWhenItWasPlaying)
{
    dialog.openTake(take);
    dialog.togglePlayback();
    runBlocks(2);
    // The dialog has to remember here that it was playing, because during the drag its state is
    // scrubbing and endScrub needs to know what to return to.
    dialog.beginScrub();
    EXPECT_EQ(dialog.playState, TakeReviewModal::PlayState::scrubbing);
    EXPECT_FALSE(armed());
    dialog.scrubTo(2.5);
    runBlocks(2);
    EXPECT_FALSE(armed()); // silent during the drag
    dialog.endScrub(2.5);
    EXPECT_EQ(dialog.playState, TakeReviewModal::PlayState::playing);
    runBlocks(2);
    EXPECT_TRUE(armed());
    // The two blocks have moved playback 0.02 s past the release point, to about 2.52, hence the
    // tolerance.
    EXPECT_NEAR(review::playheadSeconds(processor), 2.5, 0.1);

    dialog.togglePlayback();
    dialog.beginScrub();
    dialog.endScrub(99.0); // clamped to the length
    EXPECT_EQ(dialog.playState, TakeReviewModal::PlayState::stopped);
    EXPECT_DOUBLE_EQ(dialog.positionSeconds, dialog.lengthSeconds);
    // A start wrongly requested by the release would become audible only once blocks run, so they
    // run before the check.
    runBlocks(2);
    EXPECT_FALSE(armed());
}

TEST_F(ReviewFixture, TrimButtonsAndHandleReleaseWriteTheTrim)
{
    take.grid = TakeManifest::Grid { 120.0, 4, 1, 1.5, false };
    ASSERT_TRUE(writeTakeManifest(take));
    dialog.openTake(take);

    // Dragging the default handle to 0 and releasing removes the trim block.
    dialog.dragIn(0.0);
    // An in point of 0 with no out point means the whole take, which is stored as a missing trim
    // and not as a block of zeros.
    dialog.saveTrim();
    EXPECT_FALSE(onDisk().trim.has_value());
    EXPECT_EQ(dialog.trimSummaryLabel.getText(), "Uploading the whole take");
    EXPECT_FALSE(dialog.wholeTakeButton.isEnabled());

    dialog.positionSeconds = 2.0;
    // Sets the out point to 2.0, which the next press moves back to 1.0 with the in point still at
    // 0.
    dialog.setOut();
    dialog.positionSeconds = 1.0;
    dialog.setOut(); // the buttons keep no minimum length: the out point moves earlier
    EXPECT_DOUBLE_EQ(onDisk().trim->endSeconds, 1.0);
    dialog.positionSeconds = 1.5;
    dialog.setIn(); // after the out point: clears it
    // An out point of 0 stands for none, so the take runs to its end. Here the new in point of 1.5
    // lies after the old out point of 1.0.
    EXPECT_DOUBLE_EQ(dialog.trimOut, 0.0);
    EXPECT_TRUE(dialog.trimSummaryLabel.getText().endsWith(juce::String::fromUTF8("\xe2\x86\x92 end")));
    EXPECT_DOUBLE_EQ(onDisk().trim->startSeconds, 1.5);
    dialog.positionSeconds = 1.0;
    // The two buttons differ: an in point past the out point clears the out point, while an out
    // point before the in point (1.0 against 1.5) is refused with a message and changes nothing.
    dialog.setOut();
    EXPECT_EQ(dialog.statusLabel.getText(), reviewText::outBeforeIn);
    EXPECT_DOUBLE_EQ(dialog.trimOut, 0.0);
    dialog.clearTrim();
    EXPECT_FALSE(onDisk().trim.has_value());
    // The dialog's copy has to lose its trim along with the file, or the two would disagree for as
    // long as the take stays open.
    EXPECT_FALSE(dialog.take.trim.has_value());
}

TEST_F(ReviewFixture, TitleAndNotesAreWrittenOnceAfterThePause)
{
    dialog.openTake(take);
    type(dialog.titleEditor, "  New riff  ");
    // 650 ms after typing the title is still unsaved, and the next 60 ms bring it to 710 and past
    // the delay. The spaces around the text are trimmed on saving.
    tick(650.0);
    EXPECT_EQ(onDisk().title, "Riff");
    tick(60.0);
    EXPECT_EQ(onDisk().title, "New riff");
    EXPECT_EQ(dialog.take.title, "New riff");

    // Nothing is pending any more: a later tick must not write again over a change made elsewhere.
    ASSERT_TRUE(saveTakeTitleAndNotes(take.folder, "Elsewhere", ""));
    // The editor still holds "New riff", so a write here would show up as that title replacing
    // "Elsewhere".
    tick(1000.0);
    EXPECT_EQ(onDisk().title, "Elsewhere");

    // Leaving the field writes at once; spaces only save an empty title and the slug names the take.
    type(dialog.titleEditor, "   ");
    dialog.saveTitleAndNotes();
    EXPECT_EQ(onDisk().title, "");
    EXPECT_EQ(dialog.takeName(), "riff");
}

TEST_F(ReviewFixture, MixIsDebouncedAndBothZeroRemovesTheBlock)
{
    dialog.openTake(take);
    dialog.wetSlider.setValue(3.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(processor.reviewWetPlayer.gainDb.load(), 3.0f); // heard at once
    // The same pattern as for text but with a shorter delay: nothing at 300 ms, written by 360 ms.
    // The gain reaches the player without waiting for either.
    tick(300.0);
    EXPECT_FALSE(onDisk().mix.has_value());
    tick(60.0);
    ASSERT_TRUE(onDisk().mix.has_value());
    EXPECT_DOUBLE_EQ(onDisk().mix->wetDb, 3.0);

    // Moved and returned within 350 ms: nothing is written.
    ASSERT_TRUE(saveTakeMix(take.folder, TakeManifest::Mix { 3.0, 7.0 })); // a marker the dialog must not touch
    // The slider ends on 3.0, the value last saved, so there is nothing to write. The dialog's own
    // backing level is 0, so a needless save would replace the marker of 7.0.
    dialog.wetSlider.setValue(5.0, juce::sendNotificationSync);
    dialog.wetSlider.setValue(3.0, juce::sendNotificationSync);
    tick(400.0);
    EXPECT_DOUBLE_EQ(onDisk().mix->backingDb, 7.0);

    // Both levels in the dialog are now 0, which is stored as no mix block. No tick follows, so
    // only the close can have written it.
    dialog.wetSlider.setValue(0.0, juce::sendNotificationSync);
    dialog.close(); // the close writes the pending mix
    EXPECT_FALSE(onDisk().mix.has_value());
}

TEST_F(ReviewFixture, StoredMixOutOfRangeIsSanitised)
{
    // The two values are treated differently: 20.0 is brought down to the limit of 12.0, while
    // 5000.0 is dropped for 0.0.
    take.mix = TakeManifest::Mix { 20.0, 5000.0 };
    ASSERT_TRUE(writeTakeManifest(take));
    dialog.openTake(take);
    // Checked on the slider and below on the player as well, because the stored number must not
    // reach the gain unchecked.
    EXPECT_DOUBLE_EQ(dialog.wetSlider.getValue(), 12.0);
    EXPECT_DOUBLE_EQ(dialog.backingSlider.getValue(), 0.0);
    EXPECT_FLOAT_EQ(processor.reviewBackingPlayer.gainDb.load(), 0.0f);
}

TEST_F(ReviewFixture, ApprovalWritesTheDefaultTrimThenTheUploadState)
{
    take.grid = TakeManifest::Grid { 120.0, 4, 1, 1.5, false };
    ASSERT_TRUE(writeTakeManifest(take));
    dialog.openTake(take);
    // Approval starts from a playing take with unsaved notes, so approve has to stop the playback
    // and write the text itself; no tick runs in between.
    dialog.togglePlayback();
    type(dialog.notesEditor, "best chorus");
    dialog.approve();

    const auto m = onDisk();
    // The count-in default existed only in the dialog until now. Approval stores it, so that the
    // saved take has the start that was shown.
    ASSERT_TRUE(m.trim.has_value());
    EXPECT_DOUBLE_EQ(m.trim->startSeconds, 1.5);
    EXPECT_EQ(m.uploadState, TakeManifest::UploadState::approved);
    EXPECT_EQ(m.notes, "best chorus");
    EXPECT_EQ(dialog.statusLabel.getText(), "Queued Riff for upload.");
    EXPECT_EQ(queues, 1);
    EXPECT_EQ(dialog.playState, TakeReviewModal::PlayState::stopped);
    // From here the take is locked: its title is read-only and its mix fixed, while the dialog
    // stays open to show the result.
    EXPECT_FALSE(dialog.approveButton.isEnabled());
    EXPECT_EQ(dialog.approveButton.getButtonText(), reviewText::queued);
    EXPECT_TRUE(dialog.titleEditor.isReadOnly());
    EXPECT_FALSE(dialog.wetSlider.isEnabled());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(closes, 0);
}

TEST_F(ReviewFixture, OnlyCompleteTakesApprove)
{
    take.status = takeStatusAborted;
    ASSERT_TRUE(writeTakeManifest(take));
    dialog.openTake(take);
    EXPECT_FALSE(dialog.approveButton.isEnabled());
    // Called directly, past the disabled button, to show that approve checks the status itself and
    // leaves the upload state alone.
    dialog.approve();
    EXPECT_EQ(dialog.statusLabel.getText(),
              "That take is aborted" + juce::String::fromUTF8(reviewText::onlyComplete));
    EXPECT_EQ(onDisk().uploadState, TakeManifest::UploadState::notApproved);
}

TEST_F(ReviewFixture, DeleteRefusalsAndTheConfirmation)
{
    dialog.openTake(take);
    // The row belongs to the open take through its takeId. One file that is uploading is enough to
    // refuse, although the other is done.
    rows = { { take.takeId,
               { { "dry", ReviewUploads::FileState::uploaded }, { "wet", ReviewUploads::FileState::uploading } } } };
    dialog.beginDelete();
    EXPECT_EQ(dialog.statusLabel.getText(), juce::String::fromUTF8(reviewText::uploadingNow));
    EXPECT_FALSE(dialog.confirmingDelete);

    // A queued file blocks deletion while the queue is working on an approved take. Once working
    // is false the same row no longer does, so a stalled queue can't keep a take from being
    // deleted.
    rows[0].files[1].state = ReviewUploads::FileState::queued;
    working = true;
    dialog.take.uploadState = TakeManifest::UploadState::approved;
    EXPECT_EQ(dialog.deleteRefusal(), juce::String::fromUTF8(reviewText::inQueue));
    working = false;
    EXPECT_EQ(dialog.deleteRefusal(), "");

    // The uploaded-copies sentence shows only for a take with an uploaded file.
    dialog.beginDelete();
    EXPECT_TRUE(dialog.confirmingDelete);
    EXPECT_TRUE(dialog.trashButton.isVisible());
    EXPECT_FALSE(dialog.deleteButton.isVisible());
    // The row above reports the dry file as uploaded, yet the sentence stays hidden: it goes by
    // the uploaded flags in the take's own manifest, which are set further down.
    EXPECT_FALSE(dialog.uploadedCopiesLabel.isVisible());
    // The status line sits at 574 during the confirmation and at 664 otherwise, so it moves up by
    // 90 when the buttons change.
    EXPECT_EQ(dialog.statusLabel.getY(), 18 + 420 + 136);
    dialog.cancelDelete();
    EXPECT_EQ(dialog.statusLabel.getY(), 18 + 420 + 226);
    dialog.take.files[0].uploaded = true;
    dialog.beginDelete();
    EXPECT_TRUE(dialog.uploadedCopiesLabel.isVisible());

    // Escape cancels the confirmation, a second one closes; a press outside the card likewise.
    EXPECT_TRUE(dialog.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(dialog.confirmingDelete);
    EXPECT_TRUE(dialog.isVisible());
    dialog.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(closes, 1);
}

TEST_F(ReviewFixture, FailedMoveToTrashKeepsTheTakeOpenAndPlayable)
{
    // Stands in for the real move: it fails and fills in the error, which the dialog must show in
    // its own label because it stays open.
    dialog.moveToTrash = [](const juce::File& folder, juce::String& error) {
        error = "Couldn't move that take to the Trash. It's still in " + folder.getFullPathName() + ".";
        return false;
    };
    dialog.openTake(take);
    dialog.togglePlayback();
    dialog.beginDelete();
    dialog.confirmDelete();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.hasTake);
    EXPECT_FALSE(dialog.confirmingDelete);
    EXPECT_TRUE(dialog.statusLabel.getText().endsWith(take.folder.getFullPathName() + "."));
    EXPECT_EQ(dialog.statusLabel.findColour(juce::Label::textColourId), juce::Colour(0xffc43a30));
    // Playback stops for the attempt, but the players must still be usable afterwards, as the
    // enabled button shows.
    EXPECT_EQ(dialog.playState, TakeReviewModal::PlayState::stopped);
    EXPECT_TRUE(dialog.playButton.isEnabled());
    EXPECT_TRUE(take.folder.isDirectory());
}

TEST_F(ReviewFixture, MoveToTrashClosesWithoutWritingPendingEdits)
{
    dialog.openTake(take);
    // Left pending on purpose: a save after the move could bring the folder back at its old place.
    type(dialog.titleEditor, "unsaved");
    dialog.beginDelete();
    dialog.confirmDelete();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(take.folder.exists());
    ASSERT_EQ(statuses.size(), 1);
    // The message names the take by its saved title, not by the text still waiting in the editor.
    EXPECT_EQ(statuses[0], "Moved Riff to the Trash.");
    EXPECT_FALSE(lastStatusWasError);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(review::isActive(processor));
}

TEST_F(ReviewFixture, OnDiskCheckPicksUpUploadsAndNoticesAVanishedFolder)
{
    dialog.openTake(take);
    type(dialog.titleEditor, "working title");
    // Acts as the uploader, which writes its flag to take.json behind the dialog's back.
    auto uploaded = onDisk();
    uploaded.files[0].uploaded = true;
    ASSERT_TRUE(writeTakeManifest(uploaded));
    for (int i = 0; i < 10; ++i)
        tick(1.0); // ten ticks, but the clock stays before the text save
    // The check on disk takes over the new flag but must not reload the editor, or the text being
    // typed would be lost.
    EXPECT_TRUE(dialog.take.files[0].uploaded);
    EXPECT_EQ(dialog.titleEditor.getText(), "working title");

    ASSERT_TRUE(take.folder.deleteRecursively());
    for (int i = 0; i < 10; ++i)
        tick(1.0);
    // Only 20 ms have passed on the fake clock, so the title is still unsaved when the missing
    // folder is noticed. Closing has to drop it.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(statuses, juce::StringArray { reviewText::goneFromDisk });
    EXPECT_FALSE(take.folder.exists()); // the dropped save did not recreate it
}

TEST_F(ReviewFixture, ClicksAndSpace)
{
    dialog.openTake(take);
    // Builds a single press in the dialog's own coordinates and passes it straight to mouseDown.
    // The tests use (500, 400) as a point on the card and (10, 10) as one outside it.
    const auto press = [this](juce::Point<int> where) {
        const auto now = juce::Time::getCurrentTime();
        dialog.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), where.toFloat(), {}, 0.0f,
                                          0.0f, 0.0f, 0.0f, 0.0f, &dialog, &dialog, now, where.toFloat(), now, 1,
                                          false));
    };
    press({ 500, 400 });
    EXPECT_TRUE(dialog.isVisible());
    const juce::KeyPress space(juce::KeyPress::spaceKey);
    EXPECT_TRUE(dialog.keyPressed(space));
    EXPECT_EQ(dialog.playState, TakeReviewModal::PlayState::playing);
    // With the confirmation open, the first press outside only cancels it and the second closes
    // the dialog.
    dialog.beginDelete();
    press({ 10, 10 });
    EXPECT_FALSE(dialog.confirmingDelete);
    EXPECT_TRUE(dialog.isVisible());
    press({ 10, 10 });
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(armed());
    // No block has run since Space, so the start was still pending when the dialog closed. Left
    // set, it would start playback with the dialog gone.
    EXPECT_FALSE(processor.reviewStartPending.load());

    // With nothing loaded, Space is consumed and does nothing.
    review::stop(processor);
    EXPECT_TRUE(dialog.keyPressed(space));
    EXPECT_EQ(dialog.playState, TakeReviewModal::PlayState::idle);
}

// Edits made while a take still saves survive the recorder's final write of take.json.
TEST(ReviewWhileSaving, EndOfTakeWriteKeepsReviewEdits)
{
    takesRoot().deleteRecursively();
    takesRoot();
    VeltraneAudioProcessor p;
    p.prepareToPlay(rate, blockSize);
    p.inputMute.muted = false;
    TakeOptions options;
    options.title = "Saving riff";
    ASSERT_TRUE(p.startTake(options).wasOk());
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    // Records 20 blocks, 0.2 s, so the trim start of 0.05 below lies inside the take.
    for (int i = 0; i < 20; ++i)
        p.processBlock(buffer, midi);
    const auto folder = p.takeRecorder.getTakeFolder();
    // These edits go straight to take.json while the recorder is still running with the title
    // "Saving riff". Its final write has to keep them and not put back what it started with.
    ASSERT_TRUE(saveTakeTitleAndNotes(folder, "Edited", "flubbed bar 12"));
    ASSERT_TRUE(updateTakeTrim(folder, 0.05, 0.0));
    ASSERT_TRUE(saveTakeMix(folder, TakeManifest::Mix { -3.0, 2.0 }));
    p.takeRecorder.stop(false, {});
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return p.takeRecorder.getState() == RecState::idle; }));
    // The condition is never met, so this runs messages until its time limit and lets late ones
    // finish before the file is read.
    testing::pumpMessagesUntil([] { return false; }, 50);

    TakeManifest m;
    ASSERT_TRUE(readTakeManifest(folder, m));
    // The status comes from the recorder and the values below from the edits; finding both in one
    // file shows that neither write replaced the other.
    EXPECT_EQ(m.status, takeStatusComplete);
    EXPECT_EQ(m.title, "Edited");
    EXPECT_EQ(m.notes, "flubbed bar 12");
    ASSERT_TRUE(m.trim.has_value());
    EXPECT_DOUBLE_EQ(m.trim->startSeconds, 0.05);
    ASSERT_TRUE(m.mix.has_value());
    EXPECT_DOUBLE_EQ(m.mix->wetDb, -3.0);
    takesRoot().deleteRecursively();
}
} // namespace
} // namespace veltrane::recording::ui

namespace veltrane::recording::ui
{
namespace
{
// The editor's wiring: the record dialog's review request opens the dialog over the whole view, in front, and the
// result of a move to the trash lands in the record dialog's status line in its normal colour.
TEST(ReviewInEditor, OpensFromTheRecordDialogAndReportsIntoItsStatusLine)
{
    takesRoot().deleteRecursively();
    VeltraneAudioProcessor processor;
    processor.prepareToPlay(rate, blockSize);
    auto editor = std::make_unique<VeltraneAudioProcessorEditor>(processor);
    auto& content = *editor->getContent();

    TakeManifest take;
    take.folder = takesRoot().getChildFile("2026-01-02-solo-take01");
    take.folder.createDirectory();
    take.takeId = newTakeId();
    take.slug = "solo";
    take.status = takeStatusComplete;
    // With only a wet stem and no title, the take still opens, and messages name it by its slug,
    // "solo".
    take.files.push_back({ "wet", "solo-take01-wet.wav", false });
    writeStem(take.folder.getChildFile("solo-take01-wet.wav"), 1.0, 0.5f);
    ASSERT_TRUE(writeTakeManifest(take));

    EXPECT_FALSE(content.takeReview.isVisible());
    // The dialog covers the view even while hidden, so opening it needs no new layout.
    EXPECT_EQ(content.takeReview.getBounds(), content.getLocalBounds());
    ASSERT_TRUE(content.recordModal.onReviewTake != nullptr);
    content.recordModal.onReviewTake(take);
    EXPECT_TRUE(content.takeReview.isVisible());
    // The last child is drawn on top, so this index means the dialog lies over the record dialog.
    EXPECT_EQ(content.getIndexOfChildComponent(&content.takeReview), content.getNumChildComponents() - 1);
    EXPECT_TRUE(review::isActive(processor));

    content.takeReview.beginDelete();
    content.takeReview.confirmDelete();
    EXPECT_FALSE(content.takeReview.isVisible());
    EXPECT_EQ(content.recordModal.statusLabel.getText(), "Moved solo to the Trash.");
    EXPECT_EQ(content.recordModal.statusLabel.findColour(juce::Label::textColourId), juce::Colour(0xb2ffffff));
    // The editor goes before the processor it was built on and before the take folder is wiped.
    editor.reset();
    takesRoot().deleteRecursively();
}
} // namespace
} // namespace veltrane::recording::ui
