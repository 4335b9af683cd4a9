// What the client makes of each kind of reply, and what it sends.
#include "support/ApiTestSupport.h"

#include "support/FakeService.h"

#include <gtest/gtest.h>

namespace veltrane::testing
{
namespace
{
using api::ApiClient;
using api::Response;

// Coarse class of a parsed body, enough to tell how the client read a reply without comparing
// whole values. What is neither an array nor an object counts as none, so a body of 42 and an
// empty body look alike here and the raw text has to tell them apart.
enum class JsonKind
{
    none,
    object,
    array
};

// One row pairs a scripted reply with the status, error text, JSON kind and raw text the client
// must report for it. The same expectations hold for GET and POST.
struct ReplyCase
{
    const char* name;
    Reply reply;
    // Zero means that no complete HTTP reply arrived, even if a status line with 200 had already
    // been read, as in the cut reply.
    int status;
    const char* error; // "<cut>" and "<no connection>" stand for the client's own texts
    JsonKind json;
    // Raw text handed back next to the parsed value. It is expected even when parsing fails, and
    // for a cut reply it holds the part that did arrive.
    const char* body;
};

// Asks for an array first, so a value that answered to both tests would still count as an array.
JsonKind kindOf(const juce::var& v)
{
    return v.isArray() ? JsonKind::array : v.isObject() ? JsonKind::object : JsonKind::none;
}

const std::vector<ReplyCase>& replyCases()
{
    // Built at the first call, so the suite does not depend on the order in which globals are
    // initialised. A failing status takes its error from a non-empty string under "error" in an
    // object; a number, an empty string or an array falls back to "HTTP 404" or the like. A 2xx
    // status stays a success even when the body does not parse. The cut row lets 10 bytes through,
    // exactly {"status": and nothing more, so status 200 must turn into 0 while those bytes are
    // kept.
    static const std::vector<ReplyCase> cases {
        { "object", Reply::json(200, R"({"status":"none"})"), 200, "", JsonKind::object, R"({"status":"none"})" },
        { "created", Reply::json(201, R"({"device_code":"d"})"), 201, "", JsonKind::object, R"({"device_code":"d"})" },
        { "pending", Reply::json(202, R"({"status":"pending"})"), 202, "", JsonKind::object, R"({"status":"pending"})" },
        { "no content", Reply::empty(204), 204, "", JsonKind::none, "" },
        { "array", Reply::json(200, "[1,2]"), 200, "", JsonKind::array, "[1,2]" },
        { "not json", Reply::text(200, "hello"), 200, "", JsonKind::none, "hello" },
        { "bare number", Reply::json(200, "42"), 200, "", JsonKind::none, "42" },
        { "malformed", Reply::json(200, R"({"status": "deliv)"), 200, "", JsonKind::none, R"({"status": "deliv)" },
        { "text after value", Reply::json(200, R"({"a":1} trailing)"), 200, "", JsonKind::object,
          R"({"a":1} trailing)" },
        { "error text", Reply::json(404, R"({"error":"no such device"})"), 404, "no such device", JsonKind::object,
          R"({"error":"no such device"})" },
        { "empty error text", Reply::json(404, R"({"error":""})"), 404, "HTTP 404", JsonKind::object,
          R"({"error":""})" },
        { "numeric error", Reply::json(404, R"({"error":7})"), 404, "HTTP 404", JsonKind::object, R"({"error":7})" },
        { "error in array", Reply::json(400, R"([{"error":"x"}])"), 400, "HTTP 400", JsonKind::array,
          R"([{"error":"x"}])" },
        { "server error, no body", Reply::empty(500), 500, "HTTP 500", JsonKind::none, "" },
        { "unauthorised", Reply::json(401, R"({"error":"expired"})"), 401, "expired", JsonKind::object,
          R"({"error":"expired"})" },
        { "body cut short", Reply::cutBody(200, R"({"status":"delivered","preset":{}})", 10), 0, "<cut>",
          JsonKind::none, R"({"status":)" },
        { "dropped connection", Reply::dropConnection(), 0, "<no connection>", JsonKind::none, "" },
        { "not http at all", Reply::raw("SSH-2.0-OpenSSH\r\n"), 0, "<no connection>", JsonKind::none, "" },
        { "delayed", Reply::json(200, R"({"ok":true})").delayed(150), 200, "", JsonKind::object, R"({"ok":true})" },
    };
    return cases;
}

class ClientReplies : public ::testing::TestWithParam<ReplyCase>
{
};

// Runs one row through both request methods against a fake of its own, then checks the fields of
// the response and the rules that tie them together.
TEST_P(ClientReplies, GetAndPostGiveTheTableResult)
{
    const auto& c = GetParam();
    FakeService fake;
    // Both methods get the same reply at the same path, so any difference between them comes from
    // the client.
    fake.script("GET", "/api/case", c.reply);
    fake.script("POST", "/api/case", c.reply);
    ApiClient client;
    // Kept without a query, because the expected error texts are built from it.
    const juce::URL url(fake.baseUrl() + "/api/case");

    for (const bool post : { false, true })
    {
        // The checks below are shared by both passes, so the trace is what tells which method
        // failed.
        SCOPED_TRACE(post ? "POST" : "GET");
        const auto r = awaitResponse([&](ApiClient::Callback cb) {
            // The query is added here and not to url itself. An error text that repeated q=1 would
            // therefore differ from the expected connection failure.
            if (post)
                client.postJson(url.withParameter("q", "1"), juce::var(), std::move(cb));
            else
                client.getJson(url.withParameter("q", "1"), std::move(cb));
        });
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(kindOf(r.json), c.json);
        // The table cannot spell out these texts because the address of the fake is known only at
        // run time, so the two placeholders are resolved here.
        juce::String expectedError = c.error;
        if (expectedError == "<no connection>")
            expectedError = "Failed to open connection to " + url.toString(false);
        if (expectedError == "<cut>")
        {
            // Two fragments are enough for this text: that it says the reply broke off, and that
            // it holds the address. The rest of the wording is free to change.
            EXPECT_TRUE(r.error.contains("broke off before the whole reply arrived")) << r.error;
            EXPECT_TRUE(r.error.contains(url.toString(false))) << r.error;
        }
        else
            EXPECT_EQ(r.error, expectedError);
        EXPECT_EQ(r.body, juce::String(c.body));
        // Success depends on the status alone. "hello" under 200 succeeds although it is not JSON,
        // while the cut reply fails with its status of 0.
        EXPECT_EQ(r.succeeded(), c.status >= 200 && c.status <= 299);
        // The invariants every caller relies on.
        EXPECT_TRUE(r.status != 0 || r.error.isNotEmpty());
        // The counterpart of the line above: a 2xx status must come with an empty error, so a
        // caller cannot see success and failure at once.
        EXPECT_FALSE(r.status >= 200 && r.status <= 299 && r.error.isNotEmpty());
    }
}

// Test names in gtest may hold only letters, digits and underscores, so the rows' readable names
// are converted: "server error, no body" becomes server_error__no_body. Names must also stay
// unique after that, so two rows may not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Table, ClientReplies, ::testing::ValuesIn(replyCases()),
                         [](const auto& testInfo) {
                             std::string name = testInfo.param.name;
                             // The cast inside this loop matters, because std::isalnum is
                             // undefined for a negative char.
                             for (auto& ch : name)
                                 if (! std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// A refused connection has no reply to report, so the response consists of status 0, an empty body
// and a text that names the address.
TEST(ClientConnections, RefusedConnectionNamesTheAddressWithoutItsQuery)
{
    ApiClient client;
    const auto address = "http://127.0.0.1:" + juce::String(closedLoopbackPort()) + "/api/device/poll";
    const auto r = awaitResponse([&](ApiClient::Callback cb) {
        // The device id and the token join the request here, while address stays plain. The exact
        // comparison below would fail if either of them turned up in the error text.
        client.getJson(juce::URL(address).withParameter("device_id", "d1"), std::move(cb), juce::String("tok"));
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, "Failed to open connection to " + address);
    EXPECT_TRUE(r.body.isEmpty());
}

// The fake accepts the request but does not answer it, so the wait can end only through the
// timeout.
TEST(ClientConnections, TimeoutOfAHungReplyIsAFailureWithoutStatus)
{
    FakeService fake;
    fake.script("GET", "/api/release/latest", Reply::hang());
    ApiClient client;
    const auto r = awaitResponse([&](ApiClient::Callback cb) {
        // The empty braces leave the token out so that the timeout can be given as the last
        // argument.
        client.getJson(juce::URL(fake.baseUrl() + "/api/release/latest"), std::move(cb), {}, 1000);
    });
    EXPECT_EQ(r.status, 0);
    // The text opens like that of a refused connection, and the status is 0 in both cases, so
    // neither tells a caller which of the two happened.
    EXPECT_TRUE(r.error.startsWith("Failed to open connection to ")) << r.error;
}

// Sends one POST and then one GET and reads both back from the fake's log by position, so the
// order of the two calls must match the indexes below. Nothing is scripted, so the fake's own
// model answers and can also record violations.
TEST(ClientRequests, JsonRequestsSendTheirHeadersAndBody)
{
    FakeService fake;
    ApiClient client;
    const auto base = fake.baseUrl();

    awaitResponse([&](ApiClient::Callback cb) {
        // The juce::var made from this pointer takes over the reference-counted object, so nothing
        // has to delete it.
        auto* body = new juce::DynamicObject();
        // The dash is written as its three UTF-8 bytes, which keeps the test independent of the
        // encoding the source is compiled in.
        body->setProperty("device_name", juce::String(juce::CharPointer_UTF8("box \xe2\x80\x94 Veltrane")));
        client.postJson(juce::URL(base + "/api/device/register"), juce::var(body), std::move(cb));
    });
    awaitResponse([&](ApiClient::Callback cb) {
        // Space, ampersand, slash and an accented letter all need escaping in a query. An
        // ampersand sent as it is would end the value at "dev 1" and start another parameter.
        client.getJson(juce::URL(base + "/api/device/poll").withParameter("device_id", juce::String::fromUTF8("dev 1&2/\xc3\xa9")),
                       std::move(cb), juce::String("access-1"));
    });

    const auto log = fake.requests();
    // An ASSERT, because the indexing that follows would read past the end of a shorter log.
    ASSERT_EQ(log.size(), 2u);
    const auto& post = log[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.header("Accept"), "application/json");
    EXPECT_EQ(post.header("Content-Type"), "application/json");
    EXPECT_FALSE(post.hasHeader("Authorization"));
    // Parsed instead of compared as text, so the spacing the client chooses for its JSON does not
    // matter.
    const auto sent = juce::JSON::parse(juce::String::fromUTF8(post.body.data(), (int) post.body.size()));
    EXPECT_EQ(sent.getProperty("device_name", {}).toString(),
              juce::String(juce::CharPointer_UTF8("box \xe2\x80\x94 Veltrane")));

    const auto& get = log[1];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.path, "/api/device/poll");
    EXPECT_EQ(get.queryParam("device_id"), "dev 1&2/\xc3\xa9");
    EXPECT_EQ(get.header("Authorization"), "Bearer access-1");
    // A GET carries no body, so there is no content type to declare.
    EXPECT_FALSE(get.hasHeader("Content-Type"));
    EXPECT_TRUE(get.body.empty());
    EXPECT_TRUE(fake.violations().empty());
}

// A file upload differs from the JSON requests: the body is the file byte for byte, the type is
// the caller's, and no token is given to putFile, so no Authorization header may appear.
TEST(ClientRequests, UploadSendsTheRawFileWithItsTypeAndNoAccept)
{
    FakeService fake;
    fake.script("PUT", "/upload/t1/dry", Reply::empty(200));
    ApiClient client;
    juce::TemporaryFile temp(".wav");
    // The explicit length keeps the zero bytes: 4 for RIFF, 4 zeros, 8 for WAVEdata and 3 more
    // make 19. Without it the string would end after RIFF. The last three bytes are not valid
    // text, so a client that passed the file through a string conversion would fail the
    // comparison.
    const std::string bytes("RIFF\0\0\0\0WAVEdata\xff\x00\x01", 19);
    temp.getFile().replaceWithData(bytes.data(), bytes.size());

    const auto r = awaitResponse([&](ApiClient::Callback cb) {
        client.putFile(juce::URL(fake.baseUrl() + "/upload/t1/dry"), temp.getFile(), "audio/wav", std::move(cb));
    });
    EXPECT_TRUE(r.succeeded()) << r.error;
    const auto log = fake.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "PUT");
    EXPECT_EQ(log[0].body, bytes);
    EXPECT_EQ(log[0].header("Content-Type"), "audio/wav");
    EXPECT_NE(log[0].header("Accept"), "application/json"); // curl's own "*/*" only
    EXPECT_FALSE(log[0].hasHeader("Authorization"));
}

// Guards against an upload that loses, repeats or reorders part of a file too large to pass in one
// small buffer.
TEST(ClientRequests, LargeUploadArrivesWhole)
{
    FakeService fake;
    fake.script("PUT", "/upload/t1/wet", Reply::empty(200));
    ApiClient client;
    juce::TemporaryFile temp(".wav");
    // 3145745 bytes. The odd 17 at the end leaves a partial last block for any power-of-two block
    // size above one byte.
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    // The pattern repeats every 251 bytes, which does not divide a power-of-two block. Losing 4096
    // bytes, for example, shifts the rest by 4096 % 251 = 80 places, so the comparison notices it,
    // which it would not with a constant fill.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7919 % 251);
    temp.getFile().replaceWithData(bytes.data(), bytes.size());

    const auto r = awaitResponse([&](ApiClient::Callback cb) {
        client.putFile(juce::URL(fake.baseUrl() + "/upload/t1/wet"), temp.getFile(), "audio/wav", std::move(cb));
    });
    EXPECT_TRUE(r.succeeded()) << r.error;
    ASSERT_EQ(fake.requests().size(), 1u);
    // Compared inside EXPECT_TRUE so that a failure does not print both three-megabyte strings.
    EXPECT_TRUE(fake.requests()[0].body == bytes);
}

// A line break inside a header value would end that header and begin a new one, here X-Injected.
// The client must refuse the whole request, and the request count of zero shows that it does not
// send a shortened token instead.
TEST(ClientRequests, TokenWithALineBreakIsNeverSent)
{
    FakeService fake;
    ApiClient client;
    const auto r = awaitResponse([&](ApiClient::Callback cb) {
        client.getJson(juce::URL(fake.baseUrl() + "/api/content/tracks"), std::move(cb),
                       juce::String("access-1\r\nX-Injected: 1"));
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, "Refused to send an account token that holds control characters");
    EXPECT_EQ(fake.requestCount(), 0u);
}

// Reads the thread names from the kernel, so this test needs Linux and its /proc file system.
TEST(ClientRequests, WorkersCarryTheClientsThreadName)
{
    FakeService fake;
    ApiClient client;
    // A request has to run first so that a worker thread has been started. The client must stay in
    // scope while the names are read.
    awaitResponse([&](ApiClient::Callback cb) { client.getJson(juce::URL(fake.baseUrl() + "/"), std::move(cb)); });
    juce::StringArray names;
    // Each thread of the process has a folder here, and the file comm in it holds the thread's
    // name followed by a line break, hence the trim.
    for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
        names.add(task.getChildFile("comm").loadFileAsString().trim());
    // Linux keeps at most 15 characters of a thread name, so the expected name is cut off after
    // "Clie".
    EXPECT_TRUE(names.contains("VeltraneApiClie")) << names.joinIntoString(", ").toStdString();
}

// An empty file is treated like one that cannot be read: both end with status 0 and a text that
// names the file, before any request goes out.
TEST(ClientRequests, UploadOfAnEmptyOrMissingFileSendsNothing)
{
    FakeService fake;
    ApiClient client;
    juce::TemporaryFile empty(".wav");
    empty.getFile().create();
    // Only the name is derived here; the file is not created, which is the second case.
    const auto missing = empty.getFile().getSiblingFile("never-written.wav");

    for (const auto& file : { empty.getFile(), missing })
    {
        const auto r = awaitResponse([&](ApiClient::Callback cb) {
            client.putFile(juce::URL(fake.baseUrl() + "/upload/t1/dry"), file, "audio/wav", std::move(cb));
        });
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.error, "Couldn't read " + file.getFileName());
    }
    // Checked after both uploads, so it covers the empty and the missing file together.
    EXPECT_EQ(fake.requestCount(), 0u);
}

// Both requests start at the same service with the same token and end in a 200. What differs is
// the origin the redirect leads to, and with it whether the token may travel on.
TEST(ClientRedirects, AuthorizationFollowsOnlyToTheSameOrigin)
{
    FakeService service;
    FakeService elsewhere; // another port on the same host is another origin
    service.script("GET", "/same", Reply::redirect(302, service.baseUrl() + "/final"));
    service.script("GET", "/away", Reply::redirect(302, elsewhere.baseUrl() + "/final"));
    service.script("GET", "/final", Reply::json(200, R"({"where":"service"})"));
    elsewhere.script("GET", "/final", Reply::json(200, R"({"where":"elsewhere"})"));
    ApiClient client;

    for (const auto* path : { "/same", "/away" })
    {
        const auto r = awaitResponse([&](ApiClient::Callback cb) {
            client.getJson(juce::URL(service.baseUrl() + path), std::move(cb), juce::String("secret-token"));
        });
        EXPECT_EQ(r.status, 200) << path;
    }

    // Filtered by path, since this log also holds the requests for /same and /away that were
    // answered with the redirects.
    const auto sameOrigin = service.requestsTo("GET", "/final");
    ASSERT_EQ(sameOrigin.size(), 1u);
    EXPECT_EQ(sameOrigin[0].header("Authorization"), "Bearer secret-token");
    const auto otherOrigin = elsewhere.requestsTo("GET", "/final");
    ASSERT_EQ(otherOrigin.size(), 1u);
    // The request did arrive, as the size check shows, so the missing header means the token was
    // held back.
    EXPECT_FALSE(otherOrigin[0].hasHeader("Authorization"));
}

// The same rule for downloads, which write the body to a file and here meet a 307 instead of a
// 302.
TEST(ClientRedirects, DownloadTokenStaysBehindARedirectToAnotherPort)
{
    FakeService service;
    FakeService storage;
    service.script("GET", "/api/content/tracks/t1/download", Reply::redirect(307, storage.baseUrl() + "/blob/t1"));
    storage.script("GET", "/blob/t1", Reply::text(200, "audio bytes", "audio/wav"));
    ApiClient client;
    juce::TemporaryFile target(".wav");

    const auto r = awaitResponse([&](ApiClient::Callback cb) {
        client.downloadToFile(juce::URL(service.baseUrl() + "/api/content/tracks/t1/download"), target.getFile(),
                              std::move(cb), juce::String("secret-token"));
    });
    EXPECT_TRUE(r.succeeded()) << r.error;
    // The file must hold the body from the storage address, the end of the redirect.
    EXPECT_EQ(target.getFile().loadFileAsString(), "audio bytes");
    ASSERT_EQ(storage.requests().size(), 1u);
    EXPECT_FALSE(storage.requests()[0].hasHeader("Authorization"));
    // Shows that the first request did carry the token. Without this check, a client that sent no
    // token at all would pass the one above.
    EXPECT_EQ(service.requests()[0].header("Authorization"), "Bearer secret-token");
}
} // namespace
} // namespace veltrane::testing
