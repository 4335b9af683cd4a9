// The record dialog against the in-process fake service and a temporary take library: the track list replies, the
// download cache and its safety, superseded replies, a take recorded, listed and deleted, the closing rules and the
// takes list's selection and refusals. With VELTRANE_RENDER_DIR set it also writes its main states as PNGs.
#include "../dialogs/DialogTestSupport.h"

#include "engine/VeltraneAudioProcessor.h"
#include "recording/TakeLibrary.h"
#include "recording/ui/RecordColours.h"
#include "recording/ui/RecordModal.h"
#include "recording/ui/RecordTexts.h"

#include <gtest/gtest.h>

namespace veltrane::recording::ui
{
namespace
{
using testing::Reply;

// Needed for texts that hold characters beyond ASCII, such as the dash in the decode message
// below; juce::String's plain char constructor takes ASCII only.
juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

// One second of a quiet tone as WAV bytes, what the pool serves for a track.
std::string wavBytes(double seconds = 1.0)
{
    juce::MemoryBlock bytes;
    {
        // The inner scope destroys the writer, and with it the stream it owns, before bytes is
        // read. That completes the WAV header and gives the block its final size; read earlier,
        // the data could be cut short or carry a wrong length.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(new juce::MemoryOutputStream(bytes, false), 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer(1, static_cast<int>(48000 * seconds));
        // A step of 0.05 radians per sample at 48000 Hz makes a tone of about 382 Hz, with a peak
        // of 0.1.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(0, i, 0.1f * std::sin(0.05f * static_cast<float>(i)));
        writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
    }
    // The size is passed explicitly because WAV data contains zero bytes, at which a plain C
    // string conversion would stop.
    return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

// Each test gets its own processor and a hidden dialog, wired to the client, auth and fake service
// of the base fixture. Tests call the dialog's methods directly and pump the message loop by hand
// wherever JUCE or the client answers asynchronously.
class RecordDialog : public testing::ServiceFixture
{
protected:
    RecordDialog()
    {
        view.setBounds(0, 0, 1520, 800);
        // addChildComponent leaves the dialog's visibility alone, unlike addAndMakeVisible, so the
        // test for the hidden start state still sees what the constructor set.
        view.addChildComponent(dialog);
        dialog.setBounds(view.getLocalBounds());
        processor.inputMute.muted = false;
        // The temporary home lives as long as the test program; each test starts with an empty library.
        takesRoot().deleteRecursively();
        takesRoot().createDirectory();
    }

    static void click(juce::Button& button)
    {
        // triggerClick only posts the click to the message queue; without the pump the test would
        // go on before the button's handler has run.
        button.triggerClick();
        testing::pumpPendingMessages();
    }

    // Some tests end while a take is still recording. This body runs before the members are
    // destroyed, so the recorder can be stopped and left to settle while the processor and the
    // dialog still exist.
    ~RecordDialog() override
    {
        if (processor.takeRecorder.getState() == RecState::recording)
            processor.takeRecorder.stop(true, {});
        // Either end state will do. The limit keeps a recorder that doesn't settle from hanging
        // the whole run, and the result is deliberately not checked here.
        testing::pumpMessagesUntil([&] {
            const auto state = processor.takeRecorder.getState();
            return state == RecState::idle || state == RecState::aborted;
        }, 5000);
        // Tests reuse ids such as t1, and one counts download requests, so a file left in the
        // cache could answer for the service in a later test.
        BackingTrackCache::clear();
    }

    struct BackingTrackCache
    {
        static void clear() { RecordModal::backingCacheRoot().deleteRecursively(); }
    };

    // The content type stays audio/wav whatever the bytes are. A test can therefore serve data
    // that downloads normally and fails only when it is decoded.
    void addTrack(const std::string& id, const std::string& title, int bpm = 0, std::string bytes = wavBytes())
    {
        fake.model().addTrack({ id, title, "Band", "audio/wav", bpm, false, std::move(bytes) });
    }

    // Requests the track list and waits for its reply.
    void loadTracks()
    {
        dialog.fetchTracks();
        // A final text of either kind ends the wait, success or failure, so callers check which
        // one they got. With no usable account the loading text isn't shown and this returns at
        // once. A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(testing::pumpMessagesUntil(
            [&] { return dialog.backingStatusLabel.getText() != utf8(recordtext::loadingTracks); }));
    }

    void selectTrack(int row)
    {
        dialog.trackList.selectRow(row);
        testing::pumpPendingMessages();
    }

    bool awaitBacking()
    {
        // True means only that no download is running: the state may be ready, failed or none.
        // Callers must check backingState afterwards.
        return testing::pumpMessagesUntil([&] { return dialog.backingState != BackingState::downloading; });
    }

    void prepare()
    {
        // Recording needs a running device: without this call a start is refused, as
        // RefusedStartShowsTheProcessorsReasonInRed shows. The rate and block size match the
        // blocks that runBlocks sends.
        processor.setPlayConfigDetails(2, 2, 48000.0, 256);
        processor.prepareToPlay(48000.0, 256);
        processor.inputMute.muted = false; // a new device starts muted
    }

    // A few audio blocks, so the audio thread takes the start over and writes the stems.
    void runBlocks(int count)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
        {
            // processBlock writes its output into the same buffer, so it is cleared each time to
            // feed silence instead of the previous output. One block lasts 256 / 48000 s, about
            // 5.3 ms, so 20 blocks make about 107 ms.
            buffer.clear();
            processor.processBlock(buffer, midi);
        }
    }

    bool awaitRecorder(RecState wanted)
    {
        return testing::pumpMessagesUntil([&] { return processor.takeRecorder.getState() == wanted; }, 10000);
    }

    // A complete take written straight into the library.
    TakeManifest writeTake(const juce::String& title, const juce::String& createdAt, bool approved = false)
    {
        FirstManifestInfo info;
        // The folder name starts with the digits of createdAt, including those of the time zone:
        // "2026-01-01T10:00:00+00:00" gives 202601011000000000. Takes with different times
        // therefore get different folders even if their titles match.
        info.folder = takesRoot().getChildFile(createdAt.retainCharacters("0123456789") + "_" + slugify(title));
        info.folder.createDirectory();
        info.title = title;
        info.prefix = slugify(title);
        info.startTime = juce::Time::getCurrentTime();
        info.sampleRate = 48000.0;
        auto manifest = firstTakeManifest(info);
        manifest.status = "complete";
        // Replaces the creation time that came from the current clock, so a test can fix the order
        // in which the list shows its takes.
        manifest.createdAt = createdAt;
        if (approved)
            manifest.uploadState = TakeManifest::UploadState::approved;
        // EXPECT, not ASSERT, because a fatal assertion can't be used in a function that returns a
        // value. The returned manifest gives tests the take's id and folder.
        EXPECT_TRUE(writeTakeManifest(manifest));
        return manifest;
    }

    // The order matters: the dialog refers to the processor and sits inside view. Members are
    // destroyed in reverse, so the dialog goes first, while both are still there.
    VeltraneAudioProcessor processor;
    juce::Component view;
    RecordModal dialog { processor, client, auth };
};

TEST_F(RecordDialog, BuiltHiddenWithItsStartValues)
{
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.backingStatusLabel.getText(), utf8(recordtext::silence));
    EXPECT_EQ(dialog.clockLabel.getText(), "00:00.0");
    EXPECT_FLOAT_EQ(processor.backingPlayer.gainDb.load(), -6.0f);
    EXPECT_EQ(dialog.beatsBox.getNumItems(), 9);
    EXPECT_EQ(dialog.beatsBox.getItemText(8), "12 / 4");
    const auto grid = dialog.readGridSettings();
    EXPECT_EQ(grid.bpm, 120.0);
    EXPECT_EQ(grid.beatsPerBar, 4);
    EXPECT_EQ(grid.countInBars, 1);
    EXPECT_FLOAT_EQ(grid.clickLevelDb, -10.0f);
    EXPECT_TRUE(dialog.syncMarkerToggle.getToggleState());
    EXPECT_FALSE(dialog.trashButton.isVisible());
}

TEST_F(RecordDialog, CardCornerAndLayoutCornerRoundHalvesToEven)
{
    // The card is centred, so its corner is half of the space left over: a width of 1520 gives 230
    // and a width of 1060 would give 0. The record button's x of 258 is that corner plus 28.
    EXPECT_EQ(dialog.cardCorner(), juce::Point<float>(230.0f, 30.0f));
    EXPECT_EQ(dialog.recordButton.getBounds(), juce::Rectangle<int>(258, 673, 190, 52));
    dialog.setBounds(0, 0, 1059, 800);
    // One pixel narrower than the card gives -0.5 and one pixel wider gives 0.5. Both must land on
    // 0; rounding halves away from zero would move the layout to -1 or 1.
    EXPECT_EQ(dialog.cardCorner().x, -0.5f);
    EXPECT_EQ(dialog.layoutCorner(), juce::Point<int>(0, 30));
    dialog.setBounds(0, 0, 1061, 800);
    EXPECT_EQ(dialog.layoutCorner().x, 0) << "0.5 rounds to 0";
}

TEST_F(RecordDialog, TrackListRepliesSetTheBackingStatusLine)
{
    restoreAccount();
    loadTracks();
    EXPECT_TRUE(dialog.tracks.empty());
    // An empty list is a successful reply with its own text, kept apart from the failure texts
    // below.
    EXPECT_EQ(dialog.backingStatusLabel.getText(), utf8(recordtext::emptyPool));

    addTrack("t1", "First", 96);
    addTrack("t2", "Second");
    loadTracks();
    ASSERT_EQ(dialog.tracks.size(), 2u);
    EXPECT_EQ(dialog.backingStatusLabel.getText(), recordtext::selectTrack);
    // One request for each loadTracks call: the second load goes to the service again instead of
    // reusing the first reply.
    ASSERT_EQ(requestsTo("GET", "/api/content/tracks").size(), 2u);
    EXPECT_EQ(requestsTo("GET", "/api/content/tracks").back().header("authorization"), "Bearer access-1");

    // The three ways a failure is worded: a 403 with artist_only gets a fixed text about access,
    // another JSON error is quoted, and a body that isn't JSON falls back to the status code.
    const std::pair<Reply, juce::String> failures[] = {
        { Reply::json(403, R"({"error":"artist_only"})"), recordtext::artistAccess },
        { Reply::json(500, R"({"error":"pool offline"})"), "Couldn't load backing tracks: pool offline" },
        { Reply::text(502, "bad gateway"), "Couldn't load backing tracks: HTTP 502" },
    };
    for (const auto& [reply, text] : failures)
    {
        fake.script("GET", "/api/content/tracks", reply);
        loadTracks();
        EXPECT_EQ(dialog.backingStatusLabel.getText(), text);
        EXPECT_EQ(dialog.tracks.size(), 2u) << "a failed reload keeps the list";
    }
}

TEST_F(RecordDialog, TrackListNeedsAUsableAccount)
{
    dialog.fetchTracks();
    EXPECT_EQ(dialog.backingStatusLabel.getText(), recordtext::linkToSeeTracks);

    restoreAccount(30000); // under a minute left: renewed, not sent
    dialog.fetchTracks();
    // With a token this close to expiry, fetchTracks starts the renewal and returns. The track
    // request isn't sent in its place, and the last check finds that it hasn't followed by the
    // time the renewal has ended.
    EXPECT_EQ(auth.getState(), auth::State::refreshing);
    EXPECT_EQ(dialog.backingStatusLabel.getText(), utf8(recordtext::refreshingSession));
    testing::pumpMessagesUntil([&] { return auth.getState() != auth::State::refreshing; });
    EXPECT_TRUE(requestsTo("GET", "/api/content/tracks").empty());
}

TEST_F(RecordDialog, SelectingATrackDownloadsItOnceThenLoadsItFromTheCache)
{
    restoreAccount();
    addTrack("t1", "My Song", 300);
    loadTracks();
    selectTrack(0);
    EXPECT_EQ(dialog.tempoSlider.getValue(), 240.0) << "the bpm is clamped into the tempo range";
    EXPECT_EQ(dialog.backingState, BackingState::downloading);
    EXPECT_EQ(dialog.recordButton.getButtonText(), utf8(recordtext::loading));
    ASSERT_TRUE(awaitBacking());
    EXPECT_EQ(dialog.backingState, BackingState::ready);
    // The title "My Song" becomes the file name my-song.wav, stored in a folder named after the
    // track id. The served tone lasts one second, hence 00:01.0.
    EXPECT_EQ(dialog.backingStatusLabel.getText(), "my-song.wav  (00:01.0)");
    const auto cached = RecordModal::backingCacheRoot().getChildFile("t1/my-song.wav");
    EXPECT_TRUE(cached.existsAsFile());
    EXPECT_TRUE(processor.backingPlayer.isLoaded());

    // A typed tempo survives reselecting the same track; the cache answers without the account.
    dialog.tempoSlider.setValue(100.0);
    // Clearing resets the dialog's backing state but leaves the downloaded file on disk, which the
    // next selection relies on.
    dialog.clearBacking();
    EXPECT_EQ(dialog.backingState, BackingState::none);
    auth.unlink();
    selectTrack(0);
    // There is no wait here: a cached file is loaded within the selection itself. As the account
    // is gone, a download would have been refused, so ready can only come from the cache.
    EXPECT_EQ(dialog.backingState, BackingState::ready);
    EXPECT_EQ(dialog.tempoSlider.getValue(), 100.0);
    EXPECT_EQ(requestsTo("GET", "/api/content/tracks/t1/download").size(), 1u);
}

TEST_F(RecordDialog, DownloadFailuresLeaveTheTrackFailedAndNoCacheFile)
{
    restoreAccount();
    addTrack("t1", "Song");
    addTrack("t2", "Broken", 0, "not audio at all");
    loadTracks();

    fake.script("GET", "/api/content/tracks/t1/download", Reply::text(500, "down"));
    selectTrack(0);
    ASSERT_TRUE(awaitBacking());
    EXPECT_EQ(dialog.backingState, BackingState::failed);
    // A failed download is reported with the track's title, while the decode failure below names
    // the file, because by then there is one.
    EXPECT_EQ(dialog.backingStatusLabel.getText(), "Couldn't download Song: HTTP 500");
    EXPECT_FALSE(RecordModal::backingCacheRoot().getChildFile("t1/song.wav").exists());
    // The button goes back to its record text after a failure, so the user can click it again;
    // RecordClickWaitsForTheSelectedTrackThenStartsWithIt covers what that click does.
    EXPECT_EQ(dialog.recordButton.getButtonText(), utf8(recordtext::record));

    selectTrack(1);
    ASSERT_TRUE(awaitBacking());
    EXPECT_EQ(dialog.backingState, BackingState::failed);
    EXPECT_EQ(dialog.backingStatusLabel.getText(), utf8("Couldn't decode broken.wav \xe2\x80\x94 try a wav or mp3."));

    auth.unlink();
    dialog.trackList.deselectAllRows();
    // With neither a cached file nor an account there is no source left, so the selection fails at
    // once and no waiting is needed.
    RecordModal::backingCacheRoot().deleteRecursively();
    selectTrack(0);
    EXPECT_EQ(dialog.backingState, BackingState::failed);
    EXPECT_EQ(dialog.backingStatusLabel.getText(), recordtext::linkToDownload);
}

TEST_F(RecordDialog, AnIdThatIsNotOnePathComponentIsNeitherStoredNorRequested)
{
    restoreAccount();
    // Ids become folder names in the cache and part of the request path. Both ids here contain
    // parent directory steps. The rows are still listed; the refusal comes when one is selected.
    fake.script("GET", "/api/content/tracks",
                Reply::json(200, R"({"tracks":[{"id":"../../escape","title":"Evil","content_type":"audio/wav"},
                                               {"id":"..","title":"Dots"}]})"));
    loadTracks();
    ASSERT_EQ(dialog.tracks.size(), 2u);
    for (int row : { 0, 1 })
    {
        selectTrack(row);
        EXPECT_EQ(dialog.backingState, BackingState::failed);
        EXPECT_EQ(dialog.backingStatusLabel.getText(), utf8(recordtext::unsafeTrack));
    }
    // Gives a request that was wrongly started time to reach the fake service before they are
    // counted.
    testing::pumpMessagesFor(200);
    EXPECT_EQ(fake.requests().size(), 1u) << "only the track list went out";
    EXPECT_FALSE(RecordModal::backingCacheRoot().getParentDirectory().getChildFile("escape").exists());
}

TEST_F(RecordDialog, ADownloadSupersededByAnotherChoiceIsDropped)
{
    restoreAccount();
    addTrack("t1", "Slow");
    loadTracks();
    // The delay keeps the download running while clearBacking is called, so the reply arrives
    // after the choice it belonged to is gone.
    fake.script("GET", "/api/content/tracks/t1/download", Reply::text(200, wavBytes(), "audio/wav").delayed(300));
    selectTrack(0);
    dialog.clearBacking();
    // The client moves the file into place just before it posts the reply.
    const auto cached = RecordModal::backingCacheRoot().getChildFile("t1/slow.wav");
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return cached.existsAsFile(); }));
    // The file is in place but its reply may still be queued. Pumping on delivers it, so the
    // checks below prove that it was ignored. Only the result is dropped: the download itself
    // still ends up in the cache.
    testing::pumpMessagesFor(100);
    EXPECT_EQ(dialog.backingState, BackingState::none);
    EXPECT_FALSE(processor.backingPlayer.isLoaded());
    EXPECT_EQ(dialog.backingStatusLabel.getText(), utf8(recordtext::silence));
}

TEST_F(RecordDialog, ALocalFileReplacesTheTrackSelectionAndACancelledChoiceChangesNothing)
{
    restoreAccount();
    addTrack("t1", "Pool song");
    loadTracks();
    selectTrack(0);
    ASSERT_TRUE(awaitBacking());
    ASSERT_EQ(dialog.backingState, BackingState::ready);

    // An empty File is what a JUCE file chooser returns when the user cancels.
    dialog.onLocalFileChosen(juce::File());
    EXPECT_EQ(dialog.selectedTrack, 0);
    EXPECT_EQ(dialog.backingState, BackingState::ready);

    const auto local = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("song.wav");
    // 185.25 s is 3 minutes and 5.25 s, shown as 03:05.2: the exact half in the last digit isn't
    // rounded up.
    const auto bytes = wavBytes(185.25);
    ASSERT_TRUE(local.replaceWithData(bytes.data(), bytes.size()));
    dialog.onLocalFileChosen(local);
    EXPECT_EQ(dialog.selectedTrack, -1);
    EXPECT_EQ(dialog.trackList.getNumSelectedRows(), 0);
    EXPECT_EQ(dialog.backingState, BackingState::ready);
    EXPECT_EQ(dialog.backingStatusLabel.getText(), "song.wav  (03:05.2)");
    EXPECT_EQ(processor.backingPlayer.getFilePath(), local.getFullPathName());

    prepare();
    click(dialog.recordButton);
    ASSERT_EQ(processor.takeRecorder.getState(), RecState::recording) << dialog.statusLabel.getText();
    // The pool track t1 was loaded before, so this checks that its id doesn't stick to a take
    // recorded over a local file.
    EXPECT_EQ(processor.takeManifest.backingTrackId, "");
    local.deleteFile();
}

TEST_F(RecordDialog, ReplyAfterTheDialogIsGoneIsDropped)
{
    restoreAccount();
    addTrack("t1", "Song");
    fake.script("GET", "/api/content/tracks", Reply::json(200, R"({"tracks":[]})").delayed(200));
    auto second = std::make_unique<RecordModal>(processor, client, auth);
    second->fetchTracks();
    // The request is still waiting at the service when its dialog is destroyed. The client and
    // auth belong to the fixture and live on, so the reply does come back, with no dialog left to
    // receive it.
    second.reset();
    testing::pumpMessagesFor(500); // a crash or a use after free is the failure here
    SUCCEED();
}

TEST_F(RecordDialog, RecordsAListedTakeWithoutBackingAndDeletesIt)
{
    prepare();
    // A title of blanks counts as empty, so the take is listed below as "Untitled take".
    dialog.titleEditor.setText("   ");
    dialog.refreshTakes();
    EXPECT_EQ(dialog.summaryLabel.getText(), recordtext::allUploaded);

    click(dialog.recordButton);
    ASSERT_EQ(processor.takeRecorder.getState(), RecState::recording) << dialog.statusLabel.getText();
    EXPECT_EQ(dialog.statusLabel.getText(), utf8(recordtext::markerLead));
    EXPECT_EQ(dialog.recordButton.getButtonText(), utf8(recordtext::stop));
    EXPECT_FALSE(dialog.titleEditor.isEnabled());
    // The title is locked during a take, but both levels stay adjustable so the player can still
    // balance what they hear.
    EXPECT_TRUE(dialog.clickLevelSlider.isEnabled());
    EXPECT_TRUE(dialog.backingLevelSlider.isEnabled());
    runBlocks(20);

    dialog.refreshTakes();
    ASSERT_EQ(dialog.takes.size(), 1u);
    EXPECT_EQ(dialog.takes[0].title, "Untitled take");
    dialog.takeList.selectRow(0);
    EXPECT_FALSE(dialog.reviewButton.isEnabled());
    EXPECT_FALSE(dialog.deleteButton.isEnabled());
    // Called directly, past the disabled button: the method has to refuse by itself while the take
    // is being recorded.
    dialog.beginDelete();
    EXPECT_EQ(dialog.statusLabel.getText(), utf8(recordtext::stopRecordingFirst));
    EXPECT_FALSE(dialog.confirmingDelete);

    dialog.tryClose();
    EXPECT_EQ(dialog.statusLabel.getText(), recordtext::stopBeforeClosing);
    EXPECT_EQ(dialog.statusLabel.findColour(juce::Label::textColourId), colours::errorRed);

    click(dialog.recordButton);
    EXPECT_EQ(dialog.statusLabel.getText(), utf8(recordtext::savingTake));
    ASSERT_TRUE(awaitRecorder(RecState::idle));
    dialog.refreshTakes();
    ASSERT_EQ(dialog.takes.size(), 1u);
    EXPECT_EQ(dialog.takes[0].status, "complete");
    EXPECT_EQ(dialog.takes[0].backingTrackId, "");
    EXPECT_EQ(dialog.summaryLabel.getText(), "1 take is waiting for you to approve them.");
    EXPECT_EQ(dialog.selectedTake, 0) << "the selection follows the take id";
    EXPECT_TRUE(dialog.reviewButton.isEnabled());

    dialog.beginDelete();
    EXPECT_TRUE(dialog.confirmingDelete);
    EXPECT_TRUE(dialog.trashButton.isVisible());
    EXPECT_FALSE(dialog.deleteButton.isVisible());
    EXPECT_FALSE(dialog.uploadedCopiesLabel.isVisible());
    EXPECT_EQ(dialog.statusLabel.getText(),
              "Remove Untitled take from this Mac? It goes to the Trash, so you can put it back.");
    // Copied before the deletion, because confirmDelete empties the list that holds the folder.
    const auto folder = dialog.takes[0].folder;
    dialog.confirmDelete();
    EXPECT_FALSE(folder.exists());
    EXPECT_EQ(dialog.statusLabel.getText(), "Moved Untitled take to the Trash.");
    EXPECT_TRUE(dialog.takes.empty());
    EXPECT_EQ(dialog.selectedTake, -1);
    EXPECT_FALSE(dialog.confirmingDelete);
    EXPECT_TRUE(dialog.deleteButton.isVisible());
}

TEST_F(RecordDialog, RefusedStartShowsTheProcessorsReasonInRed)
{
    click(dialog.recordButton); // not prepared: no device rate yet
    testing::pumpPendingMessages();
    EXPECT_EQ(dialog.statusLabel.getText(), "Audio device isn't running yet.");
    EXPECT_EQ(dialog.statusLabel.findColour(juce::Label::textColourId), colours::errorRed);
    EXPECT_EQ(processor.takeRecorder.getState(), RecState::idle);
}

TEST_F(RecordDialog, RecordClickWaitsForTheSelectedTrackThenStartsWithIt)
{
    prepare();
    restoreAccount();
    addTrack("t9", "Backing");
    loadTracks();
    // The first download is made to fail so that a track is selected but not loaded, the state in
    // which a click on record has to fetch it again.
    fake.script("GET", "/api/content/tracks/t9/download", Reply::text(500, "down"));
    selectTrack(0);
    ASSERT_TRUE(awaitBacking());
    ASSERT_EQ(dialog.backingState, BackingState::failed);

    fake.clearScripts();
    fake.script("GET", "/api/content/tracks/t9/download", Reply::text(200, wavBytes(), "audio/wav").delayed(150));
    dialog.clickToggle.setToggleState(true, juce::dontSendNotification);
    click(dialog.recordButton);
    // The click starts the download and startPending remembers the wish to record. The take then
    // starts when the reply arrives, without a second click.
    EXPECT_TRUE(dialog.startPending);
    EXPECT_EQ(dialog.statusLabel.getText(), utf8(recordtext::loadingBacking));
    EXPECT_EQ(dialog.recordButton.getButtonText(), utf8(recordtext::loading));
    EXPECT_FALSE(dialog.recordButton.isEnabled());
    ASSERT_TRUE(awaitRecorder(RecState::recording));
    EXPECT_FALSE(dialog.startPending);
    EXPECT_EQ(dialog.statusLabel.getText(), utf8(recordtext::countingIn));
    EXPECT_EQ(processor.takeManifest.backingTrackId, "t9");
    EXPECT_TRUE(processor.takeManifest.grid.has_value());

    runBlocks(2);
    // Called by hand so the count-in text is updated now, not at some later tick. Two blocks are
    // only about 10.7 ms of audio, still within the marker's lead.
    dialog.timerCallback();
    EXPECT_EQ(dialog.countInText, recordtext::ready) << "the sync marker's lead comes before the first click";
}

TEST_F(RecordDialog, ClosingRules)
{
    dialog.open();
    dialog.startTimer(RecordModal::tickIntervalMs);
    const auto corner = dialog.cardCorner().toInt();
    dialog.mouseDown(testing::pressAt(dialog, corner));
    EXPECT_TRUE(dialog.isVisible()) << "the card's own corner is inside";

    EXPECT_FALSE(dialog.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE(dialog.isVisible());

    dialog.confirmingDelete = true;
    EXPECT_TRUE(dialog.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(dialog.confirmingDelete);
    EXPECT_TRUE(dialog.isVisible()) << "Escape first ends the confirmation";

    // The first column to the right of the card, at x 1290 (230 + 1060), already counts as
    // outside, so a press there closes the dialog.
    dialog.mouseDown(testing::pressAt(dialog, corner + juce::Point<int>(RecordModal::cardW, 5)));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.isTimerRunning());
}

TEST_F(RecordDialog, TakesListNewestFirstSelectionFollowsTheIdAndVanishedTakesDropOut)
{
    // The takes are written out of date order so that a list in order of writing would fail. The
    // folder without a manifest must not appear as a take.
    writeTake("Old", "2026-01-01T10:00:00+00:00");
    const auto newest = writeTake("New", "2026-03-01T10:00:00+00:00", true);
    writeTake("Middle", "2026-02-01T10:00:00+00:00");
    takesRoot().getChildFile("not-a-take").createDirectory();
    dialog.refreshTakes();
    ASSERT_EQ(dialog.takes.size(), 3u);
    EXPECT_EQ(dialog.takes[0].title, "New");
    EXPECT_EQ(dialog.takes[2].title, "Old");
    EXPECT_EQ(dialog.summaryLabel.getText(), "2 takes are waiting for you to approve them.");

    dialog.takeList.selectRow(0);
    EXPECT_EQ(dialog.reviewButton.getButtonText(), utf8(recordtext::open));
    juce::String reviewed;
    dialog.onReviewTake = [&](const TakeManifest& take) { reviewed = take.title; };
    click(dialog.reviewButton);
    EXPECT_EQ(reviewed, "New");

    writeTake("Newer still", "2026-04-01T10:00:00+00:00");
    dialog.refreshTakes();
    // The newer take goes in at row 0 and pushes the selected one to row 1. The selection is kept
    // by take id and its row is looked up again.
    EXPECT_EQ(dialog.selectedTake, 1);
    EXPECT_EQ(dialog.selectedTakeId, newest.takeId);

    dialog.beginDelete();
    ASSERT_TRUE(dialog.confirmingDelete);
    dialog.takeList.selectRow(1); // the same take again
    EXPECT_TRUE(dialog.confirmingDelete);
    // Another take ends the confirmation and clears its question, so a later confirmation can't
    // apply to a take the user wasn't asked about.
    dialog.takeList.selectRow(2);
    EXPECT_FALSE(dialog.confirmingDelete);
    EXPECT_EQ(dialog.statusLabel.getText(), "");

    // A folder removed behind the dialog's back leaves the list and the selection, without an error.
    dialog.takeList.selectRow(1);
    newest.folder.deleteRecursively();
    dialog.refreshTakes();
    EXPECT_EQ(dialog.takes.size(), 3u);
    EXPECT_EQ(dialog.selectedTake, -1);
    EXPECT_EQ(dialog.selectedTakeId, "");
    EXPECT_FALSE(dialog.deleteButton.isEnabled());
}

TEST_F(RecordDialog, UploaderRowsGateDeletionAndShowTheCopiesSentence)
{
    auto take = writeTake("Sent", "2026-01-01T10:00:00+00:00", true);
    UploadStatusView uploads;
    uploads.takeStatuses.push_back({ take.takeId, { { "dry", UploadStatusView::FileState::uploading } }, {} });
    // Captured by reference, so the changes made to uploads further down are what the dialog reads
    // at its next query.
    dialog.uploadStatus = [&] { return uploads; };
    dialog.refreshTakes();
    dialog.takeList.selectRow(0);
    EXPECT_FALSE(dialog.deleteButton.isEnabled());

    uploads.takeStatuses[0].files[0].state = UploadStatusView::FileState::failed;
    take.files[0].uploaded = true;
    // refreshTakes reads the manifests from disk again, so the uploaded flag has to be written
    // there before the dialog can know of the copy.
    writeTakeManifest(take);
    dialog.refreshTakes();
    dialog.beginDelete();
    ASSERT_TRUE(dialog.confirmingDelete);
    EXPECT_TRUE(dialog.uploadedCopiesLabel.isVisible());

    // The upload starts again while the question is on screen. confirmDelete checks the state once
    // more, ends the confirmation and leaves the folder in place.
    uploads.takeStatuses[0].files[0].state = UploadStatusView::FileState::uploading;
    dialog.confirmDelete();
    EXPECT_FALSE(dialog.confirmingDelete);
    EXPECT_EQ(dialog.statusLabel.getText(), utf8(recordtext::uploadingNow));
    EXPECT_TRUE(take.folder.exists());
}

// Not a check: writes the dialog's main states for a person to look at.
TEST_F(RecordDialog, RendersItsMainStates)
{
    const auto* dir = std::getenv("VELTRANE_RENDER_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "VELTRANE_RENDER_DIR not set";
    const juce::File out(dir);
    out.createDirectory();
    const auto save = [&](const char* name) {
        const auto image = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
        juce::FileOutputStream stream(out.getChildFile(name));
        // A JUCE FileOutputStream appends to an existing file, so images from an earlier run are
        // overwritten from the start and cut to the new length.
        stream.setPosition(0);
        stream.truncate();
        juce::PNGImageFormat().writeImageToStream(image, stream);
    };
    dialog.setVisible(true);
    restoreAccount();
    addTrack("t1", "Midnight Groove", 92);
    fake.model().addTrack({ "t2", "Slow Blues in A", "The House Band", "audio/wav", 70, true, wavBytes() });
    loadTracks();
    dialog.updateRecordButton();
    dialog.refreshTakes();
    save("record-idle.png");

    prepare();
    dialog.clickToggle.setToggleState(true, juce::dontSendNotification);
    dialog.titleEditor.setText("Verse riff");
    click(dialog.recordButton);
    runBlocks(2);
    dialog.timerCallback();
    save("record-ready.png");
    // Set by hand to show a count number without having to stop the audio at the right beat.
    dialog.countInText = "7";
    dialog.repaint();
    save("record-counting.png");
    runBlocks(400);
    dialog.countInText = {};
    dialog.timerCallback();
    // Cleared again after the callback, which may have written a count text, so the picture shows
    // the recording state without one.
    dialog.countInText = {};
    save("record-recording.png");
    click(dialog.recordButton);
    awaitRecorder(RecState::idle);

    writeTake("Chorus take", "2026-01-01T10:00:00+00:00", true);
    auto other = writeTake("", "2026-01-02T10:00:00+00:00");
    UploadStatusView uploads;
    // One take with a file in each of three upload states plus an error text, so a single picture
    // shows them all.
    uploads.takeStatuses.push_back({ other.takeId,
                                     { { "dry", UploadStatusView::FileState::uploaded },
                                       { "wet", UploadStatusView::FileState::uploading },
                                       { "backing", UploadStatusView::FileState::failed } },
                                     "HTTP 503" });
    dialog.uploadStatus = [&] { return uploads; };
    dialog.refreshTakes();
    dialog.takeList.selectRow(0);
    dialog.timerCallback();
    save("record-takes.png");
    dialog.beginDelete();
    save("record-confirm-delete.png");
}
} // namespace
} // namespace veltrane::recording::ui
