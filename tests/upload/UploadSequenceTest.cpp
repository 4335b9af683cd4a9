// One approved take sent step by step against the fake service: the requests, their bodies and headers, and what the
// take library and the status rows hold afterwards.
#include "UploadFixture.h"

#include "recording/ApprovedTakes.h"

namespace veltrane::testing
{
namespace
{
using recording::TakeUploader;

juce::var parse(const std::string& body)
{
    // Text that isn't JSON gives a void value instead of an error, so a bad body shows up in the
    // comparison that follows.
    return juce::JSON::parse(juce::String::fromUTF8(body.c_str()));
}

std::string compact(const juce::var& value)
{
    // One-line output keeps the properties in the order they were added, so comparing these
    // strings checks the field order and number format as well as the values.
    return juce::JSON::toString(value, true).toStdString();
}

// Reads the flags back from take.json in the order of its files. An unreadable manifest gives an
// empty list, which can't equal the three flags the tests expect.
std::vector<bool> uploadedFlags(const juce::File& folder)
{
    recording::TakeManifest m;
    std::vector<bool> flags;
    if (recording::readTakeManifest(folder, m))
        for (const auto& e : m.files)
            flags.push_back(e.uploaded);
    return flags;
}

TEST_F(UploadFixture, SendsEveryStepInOrderAndMarksEachCommittedFile)
{
    linkAccount();
    auto take = makeTake();
    take.backingTrackId = "track-7";
    take.presetId = "preset-3";
    take.notes = "first go";
    // The grid holds five values but the request body expected below carries only the first four;
    // the final true isn't sent.
    take.grid = recording::TakeManifest::Grid { 120.0, 4, 1, 3.7, true };
    take.mix = recording::TakeManifest::Mix { -3.0, -6.5 };
    // The uploader works from take.json on disk, so edits to this object count only once they are
    // written back.
    rewrite(take);

    // What take.json says about the files at the moment each upload address is asked for.
    std::vector<std::vector<bool>> flagsAtUploadUrl;
    // The handler reads take.json before it answers, which catches the flags as they stand between
    // two files. Passing the request on to the model keeps the normal replies coming.
    fake.scriptHandler("POST", "/api/content/takes/*/files/upload-url", [&](const RecordedRequest& r) {
        flagsAtUploadUrl.push_back(uploadedFlags(take.folder));
        return fake.model().answer(r);
    });

    uploadAll();

    const auto requests = takeRequests();
    const auto id = take.takeId.toStdString();
    // Eleven requests: one to create the take, three for each of the three stems (ask for an
    // address, PUT, commit), and one to complete it. A stem is committed before the next one
    // begins.
    const std::vector<std::pair<std::string, std::string>> expected = {
        { "POST", "/api/content/takes" },
        { "POST", "/api/content/takes/" + id + "/files/upload-url" }, { "PUT", "/upload/" + id + "/dry" },
        { "POST", "/api/content/takes/" + id + "/files/commit" },
        { "POST", "/api/content/takes/" + id + "/files/upload-url" }, { "PUT", "/upload/" + id + "/wet" },
        { "POST", "/api/content/takes/" + id + "/files/commit" },
        { "POST", "/api/content/takes/" + id + "/files/upload-url" }, { "PUT", "/upload/" + id + "/backing" },
        { "POST", "/api/content/takes/" + id + "/files/commit" },
        { "POST", "/api/content/takes/" + id + "/complete" },
    };
    // Fatal on purpose, since the loop and the body checks below index into the list.
    ASSERT_EQ(requests.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].method, expected[i].first);
        EXPECT_EQ(requests[i].path, expected[i].second);
        if (requests[i].method == "PUT")
        {
            EXPECT_FALSE(requests[i].hasHeader("Authorization")) << "the storage never sees the account token";
            EXPECT_EQ(requests[i].header("Content-Type"), "audio/wav");
        }
        else
            EXPECT_EQ(requests[i].header("Authorization"), "Bearer " + fake.model().account().accessToken);
    }

    // Trim, video format and crop are sent as null when the take has none, not left out. The
    // sample rate goes as a whole number, while the tempo keeps its decimal.
    EXPECT_EQ(compact(parse(requests[0].body)),
              "{\"take_id\": \"" + id + "\", \"title\": \"Verse idea\", \"source\": \"app\", "
              "\"backing_track_id\": \"track-7\", \"preset_id\": \"preset-3\", \"sample_rate\": 48000, "
              "\"notes\": \"first go\", \"grid\": {\"bpm\": 120.0, \"beats_per_bar\": 4, \"count_in_bars\": 1, "
              "\"grid_start_seconds\": 3.7}, \"trim\": null, \"mix\": {\"wet_db\": -3.0, \"backing_db\": -6.5}, "
              "\"video_format\": null, \"crop\": null}");
    EXPECT_EQ(compact(parse(requests[1].body)), "{\"role\": \"dry\", \"content_type\": \"audio/wav\"}");
    // The fourth request is the commit of the dry stem: 4800 samples at 48000 per second last 0.1
    // seconds.
    EXPECT_EQ(compact(parse(requests[3].body)),
              "{\"role\": \"dry\", \"content_type\": \"audio/wav\", \"duration_seconds\": 0.1}");
    EXPECT_EQ(compact(parse(requests[10].body)), "{}");

    const auto stored = fake.model().take(id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->completed);
    // The stored bytes must equal the file on disk, so a stem that was cut short or sent under the
    // wrong role fails here.
    for (const auto* role : { "dry", "wet", "backing" })
        EXPECT_EQ(stored->files.at(role), fileBytes(stemFile(take, role))) << role;

    // Each commit is written to take.json before the next address is asked for: none at first,
    // then dry, then dry and wet. Saving all the flags at the end would show three rows of false.
    const std::vector<std::vector<bool>> flagsExpected = { { false, false, false },
                                                           { true, false, false },
                                                           { true, true, false } };
    EXPECT_EQ(flagsAtUploadUrl, flagsExpected);
    EXPECT_EQ(uploadedFlags(take.folder), (std::vector<bool> { true, true, true }));

    // The row of a finished take stays until the queue is next rebuilt, so it can still be read
    // here.
    const auto r = row(take.takeId);
    EXPECT_TRUE(r.completed);
    EXPECT_TRUE(r.lastError.isEmpty());
    for (const auto& f : r.files)
        EXPECT_EQ(f.state, TakeUploader::FileState::uploaded) << f.role;
    EXPECT_EQ(uploader->getStatus(), TakeUploader::Status::idle);
    EXPECT_TRUE(uploader->getStatusText().isEmpty());

    // All marked uploaded: nothing is queued again, and the row goes.
    fake.clearLog();
    uploader->queueApprovedTakes();
    ASSERT_TRUE(awaitSettled());
    EXPECT_TRUE(takeRequests().empty());
    EXPECT_TRUE(uploader->getTakeStatuses().empty());
}

TEST_F(UploadFixture, SwitchedOffItSendsNothingAndTellsNoOne)
{
    linkAccount();
    const auto take = makeTake();
    uploader->queueApprovedTakes();
    pumpMessagesFor(50);
    // requestCount covers the device endpoints too, so not even a token refresh may go out while
    // the uploader is off.
    EXPECT_EQ(fake.requestCount(), 0u);
    EXPECT_EQ(uploader->getStatus(), TakeUploader::Status::idle);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(uploader->getTakeStatuses().empty());
    EXPECT_EQ(uploadedFlags(take.folder), (std::vector<bool> { false, false, false }));

    // Switching it off mid-upload drops the job and the queue but keeps the rows.
    uploader->setAccepting(true);
    // The reply is held back for 200 ms so that the switch-off below happens while the create
    // request is still open.
    fake.script("POST", "/api/content/takes", Reply::json(201, "{}").delayed(200));
    uploader->queueApprovedTakes();
    EXPECT_EQ(uploader->getStatus(), TakeUploader::Status::working);
    // Switching off must not call onChanged, so the count is taken just before and compared just
    // after.
    const auto changesBefore = changes;
    uploader->setAccepting(false);
    EXPECT_FALSE(uploader->hasJob());
    EXPECT_EQ(uploader->getStatus(), TakeUploader::Status::idle);
    EXPECT_EQ(uploader->getTakeStatuses().size(), 1u);
    EXPECT_EQ(changes, changesBefore);
    // Waits well past the 200 ms delay, so the late reply has arrived by the time the requests are
    // counted.
    pumpMessagesFor(400);
    EXPECT_EQ(takeRequests().size(), 1u) << "the late create reply starts nothing";
}

TEST_F(UploadFixture, VideoAndUnreadableStemsCommitWithoutADuration)
{
    linkAccount();
    TakeSetup setup;
    setup.title = "";
    // Only the manifest loses its sample rate. The dry stem is still written at 48000, so its
    // duration can be worked out from the file.
    setup.sampleRate = 0.0;
    // With zero channels the wet stem becomes a text file named .wav; the video stem holds text
    // too.
    setup.stems = { { "dry" }, { "wet", 10, 0 }, { "video" } };
    auto take = makeTake(setup);
    // Only x and width are set below; the 0.0 and 1.0 expected for y and height are the defaults
    // of VideoMeta.
    take.video = recording::TakeManifest::VideoMeta {};
    take.video->format = "mov";
    take.video->cropX = 0.1;
    take.video->cropW = 0.8;
    rewrite(take);

    std::vector<juce::String> statusTexts;
    // This replaces the fixture's callback, so changes and retryDelays don't move in this test.
    uploader->onChanged = [&] { statusTexts.push_back(uploader->getStatusText()); };
    uploadAll();

    const auto requests = takeRequests();
    // One create, three requests for each stem and one complete. The commits are therefore at 3, 6
    // and 9, and the PUT of the video is at 8.
    ASSERT_EQ(requests.size(), 11u);
    const auto record = parse(requests[0].body);
    EXPECT_TRUE(record["title"].isVoid());
    // A rate of zero is left out of the body altogether, unlike the missing fields that are sent
    // as null.
    EXPECT_FALSE(record.hasProperty("sample_rate"));
    EXPECT_EQ(record["video_format"].toString(), "mov");
    EXPECT_EQ(compact(record["crop"]), "{\"x\": 0.1, \"y\": 0.0, \"w\": 0.8, \"h\": 1.0}");
    EXPECT_TRUE(parse(requests[3].body).hasProperty("duration_seconds"));
    EXPECT_FALSE(parse(requests[6].body).hasProperty("duration_seconds")) << "a stem that is no WAV";
    EXPECT_EQ(requests[8].header("Content-Type"), "video/quicktime");
    EXPECT_FALSE(parse(requests[9].body).hasProperty("duration_seconds"));
    // The escaped bytes are the UTF-8 form of an ellipsis. The take has no title, so the expected
    // text is just the word and the ellipsis. Searching the collected texts is enough, as other
    // texts may come before or after.
    EXPECT_NE(std::find(statusTexts.begin(), statusTexts.end(), juce::String::fromUTF8("Uploading \xe2\x80\xa6")),
              statusTexts.end());
}

TEST_F(UploadFixture, MissingFilesAreMarkedAndSkipped)
{
    linkAccount();
    const auto take = makeTake();
    // Gone before the queue is built, whereas the backing stem disappears while the upload is
    // running; both have to end with the same message.
    stemFile(take, "wet").deleteFile();
    uploader->setAccepting(true);
    // The backing stem goes after the rebuild, before its own upload step.
    fake.scriptHandler("POST", "/api/content/takes/*/files/commit", [&](const RecordedRequest& r) {
        // This runs at the commit of the dry stem, the only one to get that far. The backing stem
        // was still there when the queue was built, so the check just before its own upload has to
        // notice the loss.
        stemFile(take, "backing").deleteFile();
        return fake.model().answer(r);
    });
    uploader->queueApprovedTakes();
    ASSERT_TRUE(awaitSettled());

    const auto r = row(take.takeId);
    ASSERT_EQ(r.files.size(), 3u);
    EXPECT_EQ(r.files[0].state, TakeUploader::FileState::uploaded);
    EXPECT_EQ(r.files[1].state, TakeUploader::FileState::failed);
    EXPECT_EQ(r.files[1].message, "file is missing from the take folder");
    EXPECT_EQ(r.files[2].state, TakeUploader::FileState::failed);
    EXPECT_EQ(r.files[2].message, "file is missing from the take folder");
    EXPECT_TRUE(fake.requestsTo("PUT", "/upload/" + take.takeId.toStdString() + "/backing").empty());
    // Failed files don't hold the take back: it is completed with the dry stem alone.
    EXPECT_TRUE(fake.model().take(take.takeId.toStdString())->completed);
}
} // namespace
} // namespace veltrane::testing
