// Which takes of the library wait for upload, in which order, and what the status rows keep across rebuilds.
#include "UploadFixture.h"

#include "recording/ApprovedTakes.h"

namespace veltrane::testing
{
namespace
{
using recording::TakeUploader;
using recording::UploadFileState;

// Keeps the order of the takes, so a joined list checks both membership and order.
juce::StringArray titles(const std::vector<recording::TakeManifest>& takes)
{
    juce::StringArray out;
    for (const auto& t : takes)
        out.add(t.title);
    return out;
}

TEST_F(UploadFixture, OnlyCompleteApprovedTakesWithSomethingLeftToSendWait)
{
    // Builds one take named after its case. edit changes the setup before the take is made; after
    // changes the returned manifest, which then has to be written again because the listing works
    // from the library folder. Both may be left empty.
    const auto make = [&](const char* name, std::function<void(TakeSetup&)> edit = {},
                          std::function<void(recording::TakeManifest&)> after = {}) {
        TakeSetup setup;
        setup.folderName = name;
        setup.title = name;
        if (edit)
            edit(setup);
        auto m = makeTake(setup);
        if (after)
        {
            after(m);
            rewrite(m);
        }
        return m;
    };
    make("waiting");
    make("aborted", [](auto& s) { s.status = recording::takeStatusAborted; });
    make("recording", [](auto& s) { s.status = recording::takeStatusRecording; });
    make("not-approved", [](auto& s) { s.approved = false; });
    make("all-sent", {}, [](auto& m) {
        for (auto& f : m.files)
            f.uploaded = true;
    });
    // One file is sent and one is not; a single unsent file is enough to keep the take waiting.
    make("video-left", [](auto& s) { s.stems = { { "dry" }, { "video" } }; },
         [](auto& m) { m.files[0].uploaded = true; });
    // The manifest still names these files as not uploaded, but none exists on disk, so nothing is
    // left to send.
    const auto gone = make("all-missing");
    for (const auto& f : gone.files)
        gone.folder.getChildFile(f.file).deleteFile();
    // The late creation date puts this take behind the others in the queue, which the status check
    // below relies on.
    const auto partly = make("one-missing", [](auto& s) { s.createdAt = "2027-01-01T00:00:00.000+00:00"; });
    stemFile(partly, "wet").deleteFile();
    library.get().getChildFile("no-manifest").createDirectory();
    library.get().getChildFile("broken").createDirectory();
    // An unfinished JSON object: the folder has to be passed over without spoiling the listing of
    // the others.
    library.get().getChildFile("broken").getChildFile("take.json").replaceWithText("{");

    auto waiting = titles(recording::listApprovedTakes(library.get()));
    // Sorted by title because this test asks only which takes wait; their queue order has its own
    // test.
    waiting.sort(false);
    EXPECT_EQ(waiting.joinIntoString(","), "one-missing,video-left,waiting");

    // The missing stem starts queued (the take is not the first, so no job has looked at it yet).
    uploader->setAccepting(true);
    fake.script("POST", "/api/content/takes", Reply::hang());
    // The hanging reply is scripted first, so the uploader gets stuck on its first take and the
    // rows can be read before the later ones are touched.
    uploader->queueApprovedTakes();
    uploader->setAccepting(false);
    const auto r = row(partly.takeId);
    ASSERT_EQ(r.files.size(), 3u);
    EXPECT_EQ(r.files[1].role, "wet");
    EXPECT_EQ(r.files[1].state, UploadFileState::queued);
    EXPECT_EQ(uploader->getTakeStatuses().size(), 3u);
    // The uploader goes while its request still hangs; released first, it could carry on with the
    // remaining takes.
    uploader.reset();
    fake.releaseHangs();
}

// Folder names run against the expected order, so listing by folder would give later, earlier,
// first.
TEST_F(UploadFixture, TakesQueueByTheirCreationTextWhateverTheirFolders)
{
    TakeSetup a;
    a.folderName = "a-later";
    a.title = "later";
    // This is 00:50 UTC, and the 02:20 at +01:00 below is 01:20 UTC, half an hour after it.
    // Compared as text, 02:20 comes before 02:50, so the take that is later in real time is queued
    // first.
    a.createdAt = "2026-10-25T02:50:00.000+02:00";
    makeTake(a);
    TakeSetup b;
    b.folderName = "b-earlier";
    b.title = "earlier";
    b.createdAt = "2026-10-25T02:20:00.000+01:00"; // an hour later in fact, after the clocks went back
    makeTake(b);
    TakeSetup c;
    c.folderName = "c-first";
    c.title = "first";
    c.createdAt = "2026-01-01T00:00:00.000+00:00";
    makeTake(c);
    EXPECT_EQ(titles(recording::listApprovedTakes(library.get())).joinIntoString(","), "first,earlier,later");
}

TEST(StatusRows, ARebuildKeepsWhatOnlyTheRowsKnowUntilTakeJsonSaysOtherwise)
{
    recording::TakeManifest m;
    m.takeId = "id-1";
    m.title = "t";
    m.slug = "s";
    // The last value is the uploaded flag: only the backing file is marked as sent in the
    // manifest.
    m.files = { { "dry", "d.wav", false }, { "wet", "w.wav", false }, { "backing", "b.wav", true } };

    recording::UploadTakeStatus old { "id-1", "old title", "old", {}, true, "Uploaded untrimmed \xe2\x80\x94 x." };
    old.files = { { "dry", UploadFileState::failed, "too_large" },
                  { "wet", UploadFileState::uploading, "" },
                  { "backing", UploadFileState::failed, "stale" } };
    // Its id matches no take, so its row must vanish. It is passed first below, which makes
    // matching by position instead of by id fail.
    recording::UploadTakeStatus dropped { "id-2", "gone", "gone", {}, false, "note" };

    const auto rows = recording::rebuildStatusRows({ m }, { dropped, old });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].title, "t");
    EXPECT_EQ(rows[0].slug, "s");
    // The manifest here carries neither the completed flag nor the note, so both can come only
    // from the old row, while title and slug come from the manifest.
    EXPECT_TRUE(rows[0].completed);
    EXPECT_EQ(rows[0].lastError, old.lastError);
    EXPECT_EQ(rows[0].files[0].state, UploadFileState::failed);
    EXPECT_EQ(rows[0].files[0].message, "too_large");
    EXPECT_EQ(rows[0].files[1].state, UploadFileState::uploading);
    // The manifest's uploaded flag overrides the old failure, and the stale message must go with
    // it.
    EXPECT_EQ(rows[0].files[2].state, UploadFileState::uploaded) << "take.json wins";
    EXPECT_TRUE(rows[0].files[2].message.isEmpty());

    const auto fresh = recording::rebuildStatusRows({ m }, {});
    EXPECT_FALSE(fresh[0].completed);
    // With no old row to draw on, an unsent file starts as queued.
    EXPECT_EQ(fresh[0].files[0].state, UploadFileState::queued);
}

TEST(StatusRows, ColoursByFileState)
{
    EXPECT_EQ(recording::fileStateColour(UploadFileState::failed), 0xffc43a30u);
    EXPECT_EQ(recording::fileStateColour(UploadFileState::uploaded), 0xff68b074u);
    // No value at all, as opposed to some neutral colour: only the two final states have a colour
    // of their own.
    EXPECT_FALSE(recording::fileStateColour(UploadFileState::queued).has_value());
    EXPECT_FALSE(recording::fileStateColour(UploadFileState::uploading).has_value());
}

TEST(StatusRows, UntrimmedNotesEndInOneFullStop)
{
    // The stop is added only where the reason has no closing mark: "done." keeps its single one
    // and "why?" gets none.
    EXPECT_EQ(recording::untrimmedNote("source stem is missing"),
              juce::String::fromUTF8("Uploaded untrimmed \xe2\x80\x94 source stem is missing."));
    EXPECT_EQ(recording::untrimmedNote("done."), juce::String::fromUTF8("Uploaded untrimmed \xe2\x80\x94 done."));
    EXPECT_EQ(recording::untrimmedNote("why?"), juce::String::fromUTF8("Uploaded untrimmed \xe2\x80\x94 why?"));
}
} // namespace
} // namespace veltrane::testing
