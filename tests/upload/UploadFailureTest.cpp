// What each kind of failed reply does to the take being uploaded: retried on the 2 s, 8 s, 30 s schedule, given up,
// or blocked until the user acts; and the account gate that holds a step while no usable token is there.
#include "UploadFixture.h"

#include "support/ApiTestSupport.h"

namespace veltrane::testing
{
namespace
{
using recording::TakeUploader;
using State = TakeUploader::FileState;
using Status = TakeUploader::Status;

// Scripts the fake service to fail one step of an upload and checks what becomes of the take, its
// files and the queue behind it. A step first passes the account gate, which can hold it while the
// token is renewed. Its reply then lets the job go on, has the step sent again after a wait, fails
// this take and moves to the next, or blocks the whole uploader. The waits are recorded in
// retryDelays. These patterns serve both to script replies and to count requests.
const std::string createPath = "/api/content/takes";
const std::string urlPath = "/api/content/takes/*/files/upload-url";
const std::string putPath = "/upload/*/*";
const std::string commitPath = "/api/content/takes/*/files/commit";

struct FailureCase
{
    const char* name;
    std::string method;
    std::string path;
    std::vector<Reply> replies; // then the model answers
    // Counts the first attempt too, so a full run of three retries is 4.
    std::size_t sends;          // how often the failing step went out
    State dryState;
    // The message on the dry file's own row; the next field is the text for the take as a whole.
    // The two agree in this table but can differ, as the upload address test shows.
    const char* dryMessage;
    const char* lastError;
    Status status;
    const char* statusText;
    bool nextTakeCompleted; // a second waiting take went through afterwards
};

// Lets the test framework print a failing case by its name instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const FailureCase& c)
{
    return out << c.name;
}

// Joins the upload fixture to a table row, so that one test body has the service, the uploader and
// its parameter.
class FailureTable : public UploadFixture, public ::testing::WithParamInterface<FailureCase>
{
};

// "*" stands for any one segment.
bool pathMatches(const std::string& pattern, const std::string& path)
{
    juce::StringArray want, got;
    // The leading slash gives an empty first token on both sides, so the two lists line up.
    want.addTokens(juce::String(pattern), "/", "");
    got.addTokens(juce::String(path), "/", "");
    if (want.size() != got.size())
        return false;
    for (int i = 0; i < want.size(); ++i)
        if (want[i] != "*" && want[i] != got[i])
            return false;
    return true;
}

// The error text goes into the JSON unescaped, so pass plain codes without quotes or backslashes.
Reply withError(int status, const char* error)
{
    return Reply::json(status, std::string("{\"error\":\"") + error + "\"}");
}

TEST_P(FailureTable, RetryGiveUpOrBlock)
{
    const auto& c = GetParam();
    linkAccount();
    TakeSetup first;
    first.folderName = "first";
    first.stems = { { "dry" } };
    const auto take = makeTake(first);
    TakeSetup second;
    second.folderName = "second";
    // The second take has to come after the first in the queue: its outcome shows whether the
    // uploader moved on or stopped.
    second.createdAt = "2026-01-02T10:00:00.000+00:00";
    second.stems = { { "dry" } };
    const auto later = makeTake(second);

    // The failures belong to the first take only.
    auto remaining = std::make_shared<std::vector<Reply>>(c.replies);
    const auto firstId = take.takeId.toStdString();
    fake.scriptHandler(c.method, c.path, [&, remaining, firstId](const RecordedRequest& r) {
        // The create request carries the take id in its body, the later steps in their path, so
        // both are searched.
        const bool forFirst = r.body.find(firstId) != std::string::npos || r.path.find(firstId) != std::string::npos;
        if (forFirst && ! remaining->empty())
        {
            // Hands out the scripted replies one by one. With three 503 replies the fourth send
            // finds the list empty and is answered by the model.
            auto reply = remaining->front();
            remaining->erase(remaining->begin());
            return reply;
        }
        return fake.model().answer(r);
    });

    uploadAll();

    // Counts from the request log, with the same test for the first take as in the handler, so the
    // second take's requests don't add to the number.
    std::size_t sends = 0;
    for (const auto& r : fake.requests())
        if (r.method == c.method && pathMatches(c.path, r.path)
            && (r.body.find(firstId) != std::string::npos || r.path.find(firstId) != std::string::npos))
            ++sends;
    EXPECT_EQ(sends, c.sends);

    const auto r = row(take.takeId);
    EXPECT_EQ(r.files[0].state, c.dryState);
    EXPECT_EQ(r.files[0].message, juce::String::fromUTF8(c.dryMessage));
    EXPECT_EQ(r.lastError, juce::String::fromUTF8(c.lastError));
    EXPECT_EQ(uploader->getStatus(), c.status);
    EXPECT_EQ(uploader->getStatusText(), juce::String::fromUTF8(c.statusText));
    const auto next = fake.model().take(later.takeId.toStdString());
    // The service may not know the second take at all when the uploader blocked, which counts as
    // not completed.
    EXPECT_EQ(next.has_value() && next->completed, c.nextTakeCompleted);
}

// These texts hold UTF-8 bytes, so the comparisons go through fromUTF8 rather than the plain
// string constructor.
const char* const storageDown = "Content storage is unavailable \xe2\x80\x94 will retry.";
const char* const sessionExpired = "Session expired \xe2\x80\x94 re-link the plugin in Settings.";
const char* const noUploads = "This Veltrane server doesn't accept take uploads yet.";

// A 503 is retried three times, so the fourth one fails the take. A 413, 415 or 403 fails it at
// once. A 404 counts against the take only if it carries an error code; a bare one blocks the
// uploader. One 401 is survived by a second send, while two block. A blocked take's file stays
// queued without a message, and the take behind it isn't sent.
INSTANTIATE_TEST_SUITE_P(
    Replies, FailureTable,
    ::testing::Values(
        FailureCase { "three 503 then success", "POST", urlPath, { Reply::empty(503), Reply::empty(503), Reply::empty(503) },
                      4, State::uploaded, "", "", Status::idle, "", true },
        FailureCase { "four 503", "POST", urlPath,
                      { Reply::empty(503), Reply::empty(503), Reply::empty(503), Reply::empty(503) }, 4, State::failed,
                      storageDown, storageDown, Status::idle, "", true },
        FailureCase { "413 on the file", "PUT", putPath, { withError(413, "too_large") }, 1, State::failed,
                      "too_large", "too_large", Status::idle, "", true },
        FailureCase { "415 without a JSON error", "PUT", putPath, { Reply::empty(415) }, 1, State::failed, "HTTP 415",
                      "HTTP 415", Status::idle, "", true },
        FailureCase { "403", "POST", createPath, { withError(403, "artist_access_required") }, 1, State::failed,
                      "artist_access_required", "artist_access_required", Status::idle, "", true },
        FailureCase { "404 without an error code", "POST", createPath, { Reply::empty(404) }, 1, State::queued, "", "",
                      Status::blocked, noUploads, false },
        FailureCase { "404 with an error code", "POST", commitPath, { withError(404, "unknown_take") }, 1,
                      State::failed, "unknown_take", "unknown_take", Status::idle, "", true },
        FailureCase { "one 401", "POST", createPath, { withError(401, "token_expired") }, 2, State::uploaded, "", "",
                      Status::idle, "", true },
        FailureCase { "two 401", "POST", createPath, { withError(401, "x"), withError(401, "x") }, 2, State::queued,
                      "", "", Status::blocked, sessionExpired, false },
        FailureCase { "500 then success", "POST", commitPath, { withError(500, "boom") }, 2, State::uploaded, "", "",
                      Status::idle, "", true }),
    [](const auto& testInfo) {
        // Test names may hold only letters, digits and underscores, so "413 on the file" becomes
        // 413_on_the_file. Case names must still differ after this.
        auto name = std::string(testInfo.param.name);
        for (auto& ch : name)
            if (! std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(UploadFixture, RetriesWaitTwoThenEightThenThirtySeconds)
{
    linkAccount();
    TakeSetup setup;
    setup.stems = { { "dry" } };
    makeTake(setup);
    // A 503, a 502 and a dropped connection move along the same schedule; the fourth send
    // succeeds, so there is no further wait.
    fake.scriptSequence("POST", createPath,
                        { Reply::empty(503), Reply::empty(502), Reply::dropConnection(), Reply::json(201, "{}") });
    uploadAll();
    EXPECT_EQ(retryDelays, (std::vector<int> { 2000, 8000, 30000 }));
}

TEST_F(UploadFixture, AnUnreachableUploadAddressIsRetriedAndItsQueryNeverShows)
{
    linkAccount();
    TakeSetup setup;
    setup.stems = { { "dry" } };
    const auto take = makeTake(setup);
    // Nothing listens on this port, so the connection is refused. Plain http is accepted for this
    // loopback address, while the address table below expects it to be refused for another host.
    const auto address = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/upload/x?sig=SECRET123&exp=9";
    fake.script("POST", urlPath, Reply::json(200, "{\"upload_url\":\"" + address + "\"}"));

    std::vector<juce::String> messages;
    // Collects the messages at each change, not just at the end, so a query string shown briefly
    // between two retries would be found too.
    uploader->onChanged = [&] {
        for (const auto& r : uploader->getTakeStatuses())
            for (const auto& f : r.files)
                messages.push_back(f.message);
    };
    uploadAll();

    const auto r = row(take.takeId);
    EXPECT_EQ(r.files[0].state, State::failed);
    // The port differs from run to run, so only the start of the message is compared.
    EXPECT_TRUE(r.files[0].message.startsWith("Failed to open connection to http://127.0.0.1:")) << r.files[0].message;
    EXPECT_EQ(r.lastError, r.files[0].message);
    for (const auto& m : messages)
        EXPECT_FALSE(m.contains("SECRET123") || m.contains("sig=")) << m;
}

struct AddressCase
{
    const char* name;
    std::string reply;
    const char* message;
};

TEST_F(UploadFixture, OnlyAUsableUploadAddressGetsTheFile)
{
    // Three outcomes: no non-empty text under the key counts as no address, http to another host
    // is refused for its scheme, and a relative address or one with line breaks is unusable.
    const AddressCase cases[] = {
        { "no address", "{}", "server returned no upload URL" },
        { "empty address", "{\"upload_url\":\"\"}", "server returned no upload URL" },
        { "not a text", "{\"upload_url\":7}", "server returned no upload URL" },
        { "plain http elsewhere", "{\"upload_url\":\"http://storage.example.test/put?sig=1\"}",
          "server returned an upload URL that is not https" },
        { "no scheme", "{\"upload_url\":\"/upload/x\"}", "server returned an unusable upload URL" },
        { "header injection", "{\"upload_url\":\"https://a.example.test/x\\r\\nX-Evil: 1\"}",
          "server returned an unusable upload URL" },
    };
    linkAccount();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the takes of earlier rows, so that queueing finds only the one made below.
        for (const auto& f : library.get().findChildFiles(juce::File::findDirectories, false))
            f.deleteRecursively();
        TakeSetup setup;
        setup.stems = { { "dry" } };
        const auto take = makeTake(setup);
        // Empties the request log so the PUT check covers this row alone.
        fake.clearLog();
        fake.script("POST", urlPath, Reply::json(200, c.reply));
        uploadAll();
        const auto r = row(take.takeId);
        EXPECT_EQ(r.files[0].state, State::failed);
        EXPECT_EQ(r.files[0].message, c.message);
        // The take gets a general text, while the exact reason stands on the file's row.
        EXPECT_EQ(r.lastError, "upload could not be started");
        EXPECT_TRUE(fake.requestsTo("PUT", putPath).empty());
        EXPECT_FALSE(r.completed);
    }
}

TEST_F(UploadFixture, ACompleteConflictResendsTheMissingRolesOnce)
{
    linkAccount();
    const auto take = makeTake();
    const auto id = take.takeId.toStdString();
    // The first complete request names the backing stem as missing and the second succeeds. So
    // backing is sent twice, dry once, and complete twice.
    fake.scriptSequence("POST", "/api/content/takes/*/complete",
                        { Reply::json(409, "{\"error\":\"missing_files\",\"missing_roles\":[\"backing\"]}"),
                          Reply::json(200, "{}") });
    uploadAll();
    EXPECT_EQ(fake.requestsTo("PUT", "/upload/" + id + "/backing").size(), 2u);
    EXPECT_EQ(fake.requestsTo("PUT", "/upload/" + id + "/dry").size(), 1u);
    EXPECT_EQ(fake.requestsTo("POST", "/api/content/takes/" + id + "/complete").size(), 2u);
    EXPECT_TRUE(row(take.takeId).completed);

    struct ConflictCase
    {
        const char* name;
        std::vector<Reply> replies;
        const char* lastError;
    };
    // In the first row the conflict is still there after the one resend, so the take ends with the
    // missing role in its error. The other two give no usable list: nothing can be named after the
    // colon, and the bare string "dry" isn't taken for a role.
    const ConflictCase cases[] = {
        { "twice", { Reply::json(409, "{\"missing_roles\":[\"backing\"]}") }, "server is still missing: backing" },
        { "no roles", { Reply::json(409, "{\"error\":\"missing_files\"}") }, "server is still missing: " },
        { "roles not a list", { Reply::json(409, "{\"missing_roles\":\"dry\"}") }, "server is still missing: " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TakeSetup setup;
        // The first letters t, n and r give each case its own folder.
        setup.folderName = juce::String("conflict-") + c.name[0];
        setup.stems = { { "dry" }, { "backing" } };
        const auto other = makeTake(setup);
        fake.scriptSequence("POST", "/api/content/takes/*/complete", c.replies);
        uploader->queueApprovedTakes();
        ASSERT_TRUE(awaitSettled());
        const auto r = row(other.takeId);
        EXPECT_EQ(r.lastError, c.lastError);
        EXPECT_FALSE(r.completed);
    }
}

TEST_F(UploadFixture, AShortLivedTokenIsRenewedBeforeTheStepGoesOut)
{
    // A token this close to its expiry still exists but is too short-lived for the gate, which
    // starts a renewal first.
    linkAccount(30000);
    TakeSetup setup;
    setup.stems = { { "dry" } };
    const auto take = makeTake(setup);
    uploadAll();
    EXPECT_EQ(fake.requestsTo("POST", "/api/device/refresh").size(), 1u);
    ASSERT_FALSE(retryDelays.empty());
    // The wait at the gate begins with the same 2 s as a retry after a failed reply.
    EXPECT_EQ(retryDelays.front(), 2000);
    const auto creates = fake.requestsTo("POST", createPath);
    // A single create request means the step didn't go out with the old token first.
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_EQ(creates[0].header("Authorization"), "Bearer " + fake.model().account().accessToken)
        << "sent with the renewed token";
    EXPECT_TRUE(fake.model().take(take.takeId.toStdString())->completed);
}

TEST_F(UploadFixture, WhileTheRenewalHangsTheStepWaitsTwoEightThenEveryThirtySeconds)
{
    linkAccount(0);
    fake.script("POST", "/api/device/refresh", Reply::hang());
    TakeSetup setup;
    setup.stems = { { "dry" } };
    makeTake(setup);
    uploader->setAccepting(true);
    uploader->queueApprovedTakes();
    // Five waits are one more than needed to see that the delay settles at 30 s and keeps
    // repeating. A failing reply would have ended the take after the third wait.
    ASSERT_TRUE(pumpMessagesUntil([&] { return retryDelays.size() >= 5; }));
    EXPECT_EQ(retryDelays, (std::vector<int> { 2000, 8000, 30000, 30000, 30000 }));
    EXPECT_TRUE(fake.requestsTo("POST", createPath).empty());
    // Waiting for a renewal counts as working; the uploader blocks only when the user has to act.
    EXPECT_EQ(uploader->getStatus(), Status::working);
    uploader.reset();
    fake.releaseHangs();
}

TEST_F(UploadFixture, WithoutAnAccountItWaitsBlockedAndGoesOnOnceLinked)
{
    TakeSetup setup;
    setup.stems = { { "dry" } };
    const auto take = makeTake(setup);
    TakeSetup other;
    other.folderName = "other";
    other.stems = { { "dry" } };
    other.createdAt = "2026-02-01T00:00:00.000+00:00";
    const auto otherTake = makeTake(other);
    uploader->setAccepting(true);
    uploader->queueApprovedTakes();
    // Read without pumping any messages, so the block has to be in place when queueApprovedTakes()
    // returns.
    EXPECT_EQ(uploader->getStatus(), Status::blocked);
    EXPECT_EQ(uploader->getStatusText(), "Link your account (settings gear) to upload takes.");
    pumpMessagesFor(100);
    EXPECT_TRUE(takeRequests().empty());

    // A rebuild while blocked changes nothing.
    const auto changesBefore = changes;
    uploader->queueApprovedTakes();
    EXPECT_EQ(changes, changesBefore);

    // Linking alone sets the queue going again. A block caused by a bare 404 needs retryUploads()
    // instead.
    linkAccount();
    ASSERT_TRUE(awaitSettled());
    EXPECT_TRUE(fake.model().take(take.takeId.toStdString())->completed);
    EXPECT_TRUE(fake.model().take(otherTake.takeId.toStdString())->completed);
    EXPECT_EQ(uploader->getStatus(), Status::idle);
}

TEST_F(UploadFixture, RetryUploadsClearsABlockAndSendsOnlyWhatIsLeft)
{
    linkAccount();
    const auto take = makeTake();
    const auto id = take.takeId.toStdString();
    // The wet stem's address: no such endpoint on this server.
    int addresses = 0;
    // The first address request, for the dry stem, is answered normally, so that stem is uploaded
    // and committed. Later ones get a bare 404, which blocks the uploader halfway through the
    // take.
    fake.scriptHandler("POST", urlPath, [&](const RecordedRequest& r) {
        return ++addresses == 1 ? fake.model().answer(r) : Reply::empty(404);
    });
    uploadAll();
    EXPECT_EQ(uploader->getStatus(), Status::blocked);
    EXPECT_EQ(uploader->getStatusText(), noUploads);

    // Approving another take meanwhile queues nothing.
    TakeSetup setup;
    setup.folderName = "another";
    setup.stems = { { "dry" } };
    makeTake(setup);
    // Clears the requests made so far, so the checks below see only what is sent from here on,
    // including the claim that dry isn't sent again.
    fake.clearLog();
    uploader->queueApprovedTakes();
    pumpMessagesFor(50);
    EXPECT_TRUE(takeRequests().empty());

    // The scripted 404 must be gone before the retry, or the uploader would block again.
    fake.clearScripts();
    uploader->retryUploads();
    ASSERT_TRUE(awaitSettled());
    EXPECT_TRUE(fake.requestsTo("PUT", "/upload/" + id + "/dry").empty()) << "the dry stem was committed before";
    EXPECT_EQ(fake.requestsTo("PUT", "/upload/" + id + "/wet").size(), 1u);
    EXPECT_TRUE(fake.model().take(id)->completed);
    EXPECT_EQ(uploader->getStatus(), Status::idle);
}

TEST_F(UploadFixture, AStepThatWaitedAtTheGateGivesUpAtItsFirstFailure)
{
    linkAccount(0);
    fake.script("POST", "/api/device/refresh", Reply::hang());
    TakeSetup setup;
    setup.stems = { { "dry" } };
    const auto take = makeTake(setup);
    uploader->setAccepting(true);
    uploader->queueApprovedTakes();
    // Three waits at the gate use up the 2, 8 and 30 s steps that failed replies draw on too.
    ASSERT_TRUE(pumpMessagesUntil([&] { return retryDelays.size() >= 3; }));
    // The account comes back with a good token before the next look.
    linkAccount();
    // Scripted before messages are pumped again, so the reply is in place when the step goes out.
    fake.script("POST", createPath, Reply::empty(503));
    ASSERT_TRUE(awaitSettled());
    // With no retries left the first 503 fails the take after one send; a step that hadn't waited
    // would have gone out four times.
    EXPECT_EQ(fake.requestsTo("POST", createPath).size(), 1u);
    EXPECT_EQ(row(take.takeId).lastError, juce::String::fromUTF8(storageDown));
    uploader.reset();
    fake.releaseHangs();
}
} // namespace
} // namespace veltrane::testing
