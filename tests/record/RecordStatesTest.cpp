// The record dialog's pure tables: the clock text, the record button, the start texts, the pool-track rules, the
// summary line and the delete refusals.
#include "recording/ui/ClockFormat.h"
#include "recording/ui/PoolTrack.h"
#include "recording/ui/RecordColours.h"
#include "recording/ui/RecordStates.h"
#include "recording/ui/RecordTexts.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace veltrane::recording::ui
{
namespace
{
// The text constants hold UTF-8, and juce::String's plain const char* constructor expects ASCII,
// so any constant with characters beyond ASCII has to be decoded here before it is compared.
juce::String utf8(const char* text) { return juce::String::fromUTF8(text); }

TEST(FormatClock, MinutesSecondsAndTruncatedTenths)
{
    // Tenths are cut, not rounded: 75.46 gives 01:15.4, and 59.999 stays at 00:59.9 instead of
    // rolling over to the next minute. Minutes have no upper limit, so 6000 seconds widens to
    // 100:00.0. A negative time and NaN both fall back to zero.
    const std::pair<double, const char*> cases[] = { { 0.0, "00:00.0" },      { 75.46, "01:15.4" },
                                                     { 5999.99, "99:59.9" },  { 6000.0, "100:00.0" },
                                                     { -3.0, "00:00.0" },     { 185.25, "03:05.2" },
                                                     { 59.999, "00:59.9" },   { std::nan(""), "00:00.0" } };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatClock(seconds), text) << seconds;
}

TEST(RecordButton, TextAndEnablementByRecorderAndBackingState)
{
    struct Row
    {
        RecState state;
        BackingState backing;
        bool pending;
        const char* text;
        bool enabled;
    };
    // The recorder's own state comes first: while recording, the button offers stop even with a
    // download running and pending set, and while saving it is disabled. Idle and aborted behave
    // alike. In those states a downloading backing or the pending flag alone shows the loading
    // text and blocks the button, whereas a failed backing still allows a take.
    const Row rows[] = {
        { RecState::idle, BackingState::none, false, recordtext::record, true },
        { RecState::aborted, BackingState::failed, false, recordtext::record, true },
        { RecState::idle, BackingState::ready, false, recordtext::record, true },
        { RecState::idle, BackingState::downloading, false, recordtext::loading, false },
        { RecState::aborted, BackingState::none, true, recordtext::loading, false },
        { RecState::recording, BackingState::downloading, true, recordtext::stop, true },
        { RecState::saving, BackingState::none, false, recordtext::saving, false },
    };
    for (const auto& row : rows)
    {
        const auto look = recordButtonLook(row.state, row.backing, row.pending);
        // Both enums are printed as integers so that a failure tells which row of the table broke.
        EXPECT_EQ(look.text, utf8(row.text)) << int(row.state) << " " << int(row.backing);
        EXPECT_EQ(look.enabled, row.enabled) << int(row.state) << " " << int(row.backing);
    }
    // Pins the two spaces in front of the word. The rows above compare the constant with itself,
    // so they would not notice if its text changed.
    EXPECT_TRUE(utf8(recordtext::record).contains("  RECORD"));
}

TEST(TakeStartedText, CountInOnlyWithTheClickOtherwiseMarkerOrPlain)
{
    // The arguments are the click, the number of count-in bars and the marker. A count-in needs
    // both the click and at least one bar, and then wins over the marker. Four bars without the
    // click are ignored, which leaves the marker text or, with no marker, the plain one.
    EXPECT_EQ(takeStartedText(true, 1, true), utf8(recordtext::countingIn));
    EXPECT_EQ(takeStartedText(true, 2, false), utf8(recordtext::countingIn));
    EXPECT_EQ(takeStartedText(true, 0, true), utf8(recordtext::markerLead));
    EXPECT_EQ(takeStartedText(false, 4, true), utf8(recordtext::markerLead));
    EXPECT_EQ(takeStartedText(false, 4, false), utf8(recordtext::recording));
}

TEST(PoolTrack, ListKeepsOrderAndSkipsItemsWithoutAnId)
{
    // Of the five entries, the one without an id, the one with an empty id and the bare number 7
    // are dropped. The other two keep their order, and "b" shows that an id alone is enough, with
    // bpm falling back to 0.
    const auto json = juce::JSON::parse(R"({"tracks":[{"id":"a","title":"Song","artist_name":"Band",
        "content_type":"audio/wav","assigned":true,"bpm":96},{"title":"no id"},{"id":"","title":"empty"},
        7,{"id":"b"}]})");
    const auto tracks = parseTrackList(json);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].id, "a");
    EXPECT_EQ(tracks[0].artistName, "Band");
    EXPECT_TRUE(tracks[0].assigned);
    EXPECT_EQ(tracks[0].bpm, 96);
    EXPECT_EQ(tracks[1].id, "b");
    EXPECT_EQ(tracks[1].bpm, 0);
    // An object under "tracks" is not read as a list of one. Like a void value, it gives an empty
    // list and no error.
    EXPECT_TRUE(parseTrackList(juce::JSON::parse(R"({"tracks":{"id":"a"}})")).empty());
    EXPECT_TRUE(parseTrackList({}).empty());
}

TEST(PoolTrack, ExtensionByWholeLowerCasedContentType)
{
    // Letter case is ignored but the type must match as a whole: "audio/wav; x=1" starts like a
    // WAV type and still gets mp3, the fallback that flac and an empty type also receive.
    const std::pair<const char*, const char*> cases[] = {
        { "audio/mpeg", "mp3" }, { "Audio/MPEG", "mp3" }, { "audio/mp3", "mp3" },  { "audio/x-wav", "wav" },
        { "AUDIO/WAVE", "wav" }, { "audio/wav", "wav" },  { "audio/x-m4a", "m4a" }, { "audio/mp4", "m4a" },
        { "audio/aac", "aac" },  { "audio/flac", "mp3" }, { "", "mp3" },           { "audio/wav; x=1", "mp3" },
    };
    for (const auto& [type, extension] : cases)
        EXPECT_EQ(extensionForContentType(type), extension) << type;
}

TEST(PoolTrack, CacheFileIsOneFolderPerIdAndOnlyForSafeIds)
{
    const juce::File root("/tmp/cache-root/BackingTracks");
    TrackItem track { "t-1", "My Song!", {}, "audio/wav", false, 0 };
    // The id names the folder and the title only the file: "My Song!" becomes my-song, and
    // audio/wav adds .wav. Two tracks with the same title therefore keep separate cache files.
    EXPECT_EQ(trackCacheFile(root, track)->getFullPathName(), root.getFullPathName() + "/t-1/my-song.wav");
    // A title with no letter or digit leaves an empty slug, so the file gets the fallback name
    // "take".
    track.title = "***";
    EXPECT_EQ(trackCacheFile(root, track)->getFileName(), "take.wav");

    // The id becomes a folder name, so an empty one, the two dot names, either kind of slash and a
    // control character are refused. The path builder has to refuse them as well as the predicate,
    // so a caller that skips the check still gets no path.
    for (const char* id : { "", ".", "..", "../etc", "a/b", "a\\b", "x\ny" })
    {
        track.id = id;
        EXPECT_FALSE(isSafeTrackId(id)) << id;
        EXPECT_FALSE(trackCacheFile(root, track).has_value()) << id;
    }
    // Three dots are an ordinary name, not a step up the tree. Spaces, ? and # may also stand in a
    // folder name; they matter only in the address, where they are escaped.
    EXPECT_TRUE(isSafeTrackId("..."));
    EXPECT_TRUE(isSafeTrackId("a b?c#d"));
    // Unescaped, ? would start a query and # a fragment, cutting the path short. The percent sign
    // becomes %25 so that it is not read as the start of an escape.
    EXPECT_EQ(trackDownloadPath("a b?c#d%"), "/api/content/tracks/a%20b%3Fc%23d%25/download");
    EXPECT_EQ(trackDownloadPath("t_1-2.x~"), "/api/content/tracks/t_1-2.x~/download");
}

// The folder is the system's temporary directory because it exists, which keeps the missing-folder
// refusal out of the way in the delete checks. Nothing is written to it or removed from it here.
TakeManifest take(const char* id, const char* status, bool approved)
{
    TakeManifest manifest;
    manifest.takeId = id;
    manifest.status = status;
    manifest.uploadState = approved ? TakeManifest::UploadState::approved : TakeManifest::UploadState::notApproved;
    manifest.folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    return manifest;
}

TEST(TakesSummary, ByUploaderStateAndWaitingCount)
{
    UploadStatusView uploads;
    EXPECT_EQ(takesSummary(uploads, {}).text, recordtext::allUploaded);
    std::vector<TakeManifest> takes { take("a", "complete", false) };
    EXPECT_EQ(takesSummary(uploads, takes).text, "1 take is waiting for you to approve them.");
    takes.push_back(take("b", "complete", false));
    takes.push_back(take("c", "aborted", false));
    takes.push_back(take("d", "recording", false));
    takes.push_back(take("e", "complete", true));
    // Only complete takes without approval count, here a and b. The aborted c, the recording d and
    // the approved e leave the number at 2, and the wording changes from singular to plural.
    EXPECT_EQ(takesSummary(uploads, takes).text, "2 takes are waiting for you to approve them.");
    EXPECT_EQ(takesSummary(uploads, takes).colour, juce::Colour(0x8cffffff));

    const std::vector<TakeManifest> settled { take("e", "complete", true) };
    // An approved take that the uploader lists turns the line from all uploaded to waiting, even
    // though its file list is empty and the uploader is not working.
    uploads.takeStatuses.push_back({ "e", {}, {} });
    EXPECT_EQ(takesSummary(uploads, settled).text, recordtext::waiting);

    uploads.status = UploadStatusView::Status::working;
    uploads.statusText = "Uploading 1 of 3";
    // While the uploader works, its own text replaces the count of takes that wait for approval.
    EXPECT_EQ(takesSummary(uploads, takes).text, "Uploading 1 of 3");
    uploads.status = UploadStatusView::Status::blocked;
    uploads.statusText = "Link your account.";
    const auto blocked = takesSummary(uploads, takes);
    EXPECT_EQ(blocked.text, juce::String("Link your account.") + recordtext::safeInTakes);
    EXPECT_EQ(blocked.colour, colours::caution);
    // A status forced in by a cast is reported as no change, although the text from the blocked
    // step is still set.
    uploads.status = static_cast<UploadStatusView::Status>(7);
    EXPECT_FALSE(takesSummary(uploads, takes).changed);
}

TEST(DeleteRefusal, InOrderOfTheChecks)
{
    using FS = UploadStatusView::FileState;
    auto approved = take("a", "complete", true);
    const juce::File elsewhere("/tmp/not-this-take");
    UploadStatusView uploads;

    // These calls satisfy several refusals at once to fix their order: without a selection that
    // answer comes first, even during a recording. Recording then blocks every delete, also of
    // another folder, while saving blocks just the take whose folder is being saved.
    EXPECT_EQ(deleteRefusal(nullptr, RecState::recording, elsewhere, uploads), recordtext::selectFirst);
    EXPECT_EQ(deleteRefusal(&approved, RecState::recording, elsewhere, uploads), utf8(recordtext::stopRecordingFirst));
    EXPECT_EQ(deleteRefusal(&approved, RecState::saving, approved.folder, uploads), utf8(recordtext::takeSaving));
    EXPECT_EQ(deleteRefusal(&approved, RecState::saving, elsewhere, uploads), "");
    EXPECT_EQ(deleteRefusal(&approved, RecState::idle, elsewhere, uploads), "");

    uploads.takeStatuses.push_back({ "a", { { "dry", FS::uploaded }, { "wet", FS::uploading } }, {} });
    EXPECT_EQ(deleteRefusal(&approved, RecState::idle, elsewhere, uploads), utf8(recordtext::uploadingNow));
    // A queued file holds the take back only while the uploader is working, so the same entry is
    // tried idle first and then working. A file in the uploading state blocked the delete above
    // even with the uploader idle.
    uploads.takeStatuses.back().files[1].state = FS::queued;
    EXPECT_EQ(deleteRefusal(&approved, RecState::idle, elsewhere, uploads), "") << "uploader idle";
    uploads.status = UploadStatusView::Status::working;
    EXPECT_EQ(deleteRefusal(&approved, RecState::idle, elsewhere, uploads), utf8(recordtext::inQueue));
    uploads.takeStatuses.back().files[1].state = FS::uploaded;
    EXPECT_EQ(deleteRefusal(&approved, RecState::idle, elsewhere, uploads), "") << "all uploaded";
    auto notApproved = take("a", "complete", false);
    uploads.takeStatuses.back().files[1].state = FS::failed;
    EXPECT_EQ(deleteRefusal(&notApproved, RecState::idle, elsewhere, uploads), "");

    // The id z has no upload entry, and the folder does not exist, so the missing folder is the
    // one reason left to refuse.
    auto gone = take("z", "complete", false);
    gone.folder = juce::File("/tmp/veltrane-take-that-was-never-made");
    EXPECT_EQ(deleteRefusal(&gone, RecState::idle, elsewhere, uploads), recordtext::takeGone);
}
} // namespace
} // namespace veltrane::recording::ui
