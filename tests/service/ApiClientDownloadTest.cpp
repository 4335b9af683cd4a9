// Downloads land in the target only when complete; a failure keeps the old target and leaves no part file.
#include "support/ApiTestSupport.h"

#include "support/FakeService.h"

#include <gtest/gtest.h>

namespace veltrane::testing
{
namespace
{
using api::ApiClient;

class Downloads : public ::testing::Test
{
protected:
    // This only picks an unused name and creates nothing, so the first download starts with every
    // folder missing.
    juce::File folder = juce::File::createTempFile("downloads");
    juce::File target = folder.getChildFile("BackingTracks").getChildFile("t1").getChildFile("slow-blues.wav");
    juce::File part = target.getSiblingFile("slow-blues.wav.part");
    FakeService fake;
    ApiClient client;
    // Two different letters make a body that is cut or joined in the wrong order compare unequal.
    const std::string track = std::string(200000, 'a') + std::string(100000, 'b'); // several read chunks

    void TearDown() override { folder.deleteRecursively(); }

    // Scripts one reply for the track's path and waits for the answer. The request goes out only
    // after the script is in place.
    api::Response download(const Reply& reply, const juce::String& token = "access-1")
    {
        fake.script("GET", "/api/content/tracks/t1/download", reply);
        return awaitResponse([&](ApiClient::Callback cb) {
            client.downloadToFile(juce::URL(fake.baseUrl() + "/api/content/tracks/t1/download"), target,
                                  std::move(cb), token);
        });
    }

    void writeOldTarget()
    {
        ASSERT_TRUE(target.getParentDirectory().createDirectory());
        ASSERT_TRUE(target.replaceWithText("old take"));
    }
};

TEST_F(Downloads, CompleteDownloadCreatesTheFoldersAndReplacesTheTarget)
{
    // The first pass starts without folders or target, the second with an old file that has to be
    // replaced.
    for (const bool existing : { false, true })
    {
        if (existing)
            writeOldTarget();
        const auto r = download(Reply::text(200, track, "audio/wav"));
        EXPECT_EQ(r.status, 200);
        EXPECT_TRUE(r.error.isEmpty()) << r.error;
        // The content goes to the file alone; the response carries neither text nor parsed JSON
        // for a successful download.
        EXPECT_TRUE(r.body.isEmpty());
        EXPECT_TRUE(r.json.isVoid());
        juce::MemoryBlock written;
        ASSERT_TRUE(target.loadFileAsData(written));
        EXPECT_EQ(written.toString().toStdString(), track);
        EXPECT_FALSE(part.exists());
    }
    const auto log = fake.requests();
    EXPECT_EQ(log.back().header("Authorization"), "Bearer access-1");
    // The content is audio, so the request must not ask for JSON as the other calls may do.
    EXPECT_NE(log.back().header("Accept"), "application/json");
}

TEST_F(Downloads, WithoutATokenNoHeaderIsSent)
{
    fake.script("GET", "/blob", Reply::text(200, "x"));
    awaitResponse([&](ApiClient::Callback cb) {
        client.downloadToFile(juce::URL(fake.baseUrl() + "/blob"), target, std::move(cb));
    });
    ASSERT_EQ(fake.requests().size(), 1u);
    EXPECT_FALSE(fake.requests()[0].hasHeader("Authorization"));
    EXPECT_NE(fake.requests()[0].header("Accept"), "application/json");
}

TEST_F(Downloads, FailuresKeepTheOldTargetAndLeaveNoPartFile)
{
    struct Case
    {
        const char* name;
        Reply reply;
        int status;
    };
    // In the first case a 200 has already arrived when the body ends after 150000 of 300000 bytes.
    // The result is still status 0, so a caller can't take half a file for a success.
    const std::vector<Case> cases {
        { "cut short", Reply::cutBody(200, track, 150000), 0 },
        { "dropped", Reply::dropConnection(), 0 },
    };
    writeOldTarget();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto r = download(c.reply);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.error.isNotEmpty());
        EXPECT_FALSE(r.succeeded());
        EXPECT_EQ(target.loadFileAsString(), "old take");
        EXPECT_FALSE(part.exists());
    }
}

TEST_F(Downloads, RefusedReplyTouchesNoFile)
{
    writeOldTarget();
    // A part file that is already there shows whether a refused reply opens or removes it: it must
    // keep its text, since nothing is written before the status is known.
    ASSERT_TRUE(part.replaceWithText("earlier part"));
    const auto r = download(Reply::json(403, R"({"error":"artist access required"})"));
    EXPECT_EQ(r.status, 403);
    EXPECT_EQ(r.error, "artist access required");
    EXPECT_EQ(target.loadFileAsString(), "old take");
    EXPECT_EQ(part.loadFileAsString(), "earlier part");

    // Without a JSON error in the body, the message falls back to the status code.
    EXPECT_EQ(download(Reply::empty(404)).error, "HTTP 404");
}

TEST_F(Downloads, TargetThatCannotBeReplacedIsKept)
{
    // A folder standing at the target's path cannot be renamed over.
    ASSERT_TRUE(target.createDirectory());
    ASSERT_TRUE(target.getChildFile("keep.txt").replaceWithText("kept"));
    const auto r = download(Reply::text(200, "new"));
    // The download itself was complete; status 0 reports that the last step, the move into place,
    // failed.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, "Couldn't finish writing slow-blues.wav");
    EXPECT_EQ(target.getChildFile("keep.txt").loadFileAsString(), "kept");
    EXPECT_FALSE(part.exists());
}

TEST_F(Downloads, FolderThatCannotBeCreatedIsReported)
{
    // A file where the track's folder should be.
    ASSERT_TRUE(target.getParentDirectory().getParentDirectory().createDirectory());
    ASSERT_TRUE(target.getParentDirectory().replaceWithText("not a folder"));
    const auto r = download(Reply::text(200, "new"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, "Couldn't create " + target.getParentDirectory().getFullPathName());
    // The folder is created before anything is sent, so this failure costs no request.
    EXPECT_EQ(fake.requestCount(), 0u);
}

TEST_F(Downloads, CancelledMidwayDeletesThePartFileAndCallsNothing)
{
    // The server sends 100000 of the 300000 bytes and then holds the connection open, which leaves
    // a download that can't finish before it is cancelled.
    fake.script("GET", "/api/content/tracks/t1/download", Reply::stall(200, track, 100000));
    Deliveries deliveries;
    client.downloadToFile(juce::URL(fake.baseUrl() + "/api/content/tracks/t1/download"), target,
                          deliveries.callback(), juce::String("access-1"));
    // Waits for bytes on disk, so the cancel really meets a half-written part file.
    ASSERT_TRUE(pumpMessagesUntil([&] { return part.exists() && part.getSize() > 0; }));

    client.cancelAll();
    // The worker finishes once its connection is closed; then every posted message is run.
    ASSERT_TRUE(pumpMessagesUntil([&] { return ! part.exists(); }));
    fake.releaseHangs();
    // A callback posted by mistake would be delivered here, ahead of the check that none arrived.
    pumpPendingMessages();
    EXPECT_TRUE(deliveries.responses.empty());
    EXPECT_FALSE(target.exists());
}
} // namespace
} // namespace veltrane::testing
