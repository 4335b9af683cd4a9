// Linking a device against the fake service: the register and token replies, polling, code expiry, cancel, and
// the liveness of late replies and notifications.
#include "DeviceAuthFixture.h"

#include <unistd.h>

namespace veltrane::testing
{
namespace
{
using auth::State;

// Stands for "some non-empty text of the client's own" (the connection failures).
const char* const clientError = "<client error>";

// Both sides are compared as juce::String, so the placeholder is recognised by its text and not by
// its pointer. It asks only for a non-empty message, because the wording of a connection failure
// is not pinned down here. Every other expected value, the empty string included, has to match
// exactly.
void expectMessage(const juce::String& actual, const char* expected)
{
    if (juce::String(expected) == clientError)
        EXPECT_TRUE(actual.isNotEmpty());
    else
        EXPECT_EQ(actual, expected);
}

// One scripted register reply and the outcome it must lead to. In a row that ends in
// waitingForUser, message is also the user code the link must report.
struct RegisterCase
{
    const char* name;
    Reply reply;
    State state;
    const char* message;
    // Read only when the row ends in waitingForUser; the failing rows leave it at 0.
    int pollIntervalMs;
};

// Deriving from the fixture gives each row its own fake service, store and link, so no row sees
// state left by another.
class RegisterReplies : public DeviceAuthFixture, public ::testing::WithParamInterface<RegisterCase>
{
};

TEST_P(RegisterReplies, DecideWhetherTheUserIsShownACode)
{
    const auto& c = GetParam();
    // The reply has to be scripted before the link begins, since the request goes out as part of
    // beginLink.
    fake.script("POST", "/api/device/register", c.reply);
    beginLinkAndAwaitCode();

    ASSERT_EQ(log.received.size(), 2u);
    // The first notification announces the request and carries no text; the second carries the
    // outcome of the reply.
    EXPECT_EQ(log.received[0], (Notification { State::requestingCode, "" }));
    EXPECT_EQ(log.received[1].state, c.state);
    expectMessage(log.received[1].message, c.message);
    EXPECT_EQ(auth.getState(), c.state);

    const bool waiting = c.state == State::waitingForUser;
    EXPECT_EQ(auth.isTimerRunning(), waiting) << "the poll runs only while a code is shown";
    if (waiting)
    {
        EXPECT_EQ(auth.getUserCode(), c.message);
        EXPECT_EQ(auth.getTimerInterval(), c.pollIntervalMs);
        EXPECT_EQ(auth.getPollIntervalMs(), c.pollIntervalMs);
        // The expiry can be checked exactly because the link reads the fixture's clock, which
        // stays at startMs throughout this test.
        EXPECT_EQ(auth.getCodeExpiresAtMs(), startMs + auth::DeviceAuth::codeLifetimeMs);
    }
    EXPECT_TRUE(store->entries().empty()) << "nothing is stored before the account is linked";
}

// Left without braces so that a row can close the object itself or add an interval first: "{" +
// codes + ,"interval_ms":1500} makes one complete object. The leading std::string in the rows is
// what makes + join text, as two plain C strings cannot be added.
const char* const codes = R"("device_code":"dc-1","user_code":"UC-1")";

// An interval of 1500 is taken as it stands, while a missing, zero or negative one becomes 2000. A
// success status is not enough: an object with an empty user code or no device code is an invalid
// payload, and a body that is no object gets a different message. For an error status, the
// service's own error text comes first and "HTTP 500" stands in when there is none. The last
// argument names each test after its row, so the names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    DeviceLink, RegisterReplies,
    ::testing::Values(
        RegisterCase { "codes_and_interval", Reply::json(200, std::string("{") + codes + R"(,"interval_ms":1500})"),
                       State::waitingForUser, "UC-1", 1500 },
        RegisterCase { "created_without_interval", Reply::json(201, std::string("{") + codes + "}"),
                       State::waitingForUser, "UC-1", 2000 },
        RegisterCase { "zero_interval", Reply::json(200, std::string("{") + codes + R"(,"interval_ms":0})"),
                       State::waitingForUser, "UC-1", 2000 },
        RegisterCase { "negative_interval", Reply::json(200, std::string("{") + codes + R"(,"interval_ms":-5})"),
                       State::waitingForUser, "UC-1", 2000 },
        RegisterCase { "empty_user_code", Reply::json(200, R"({"device_code":"dc-1","user_code":""})"),
                       State::failed, "Server returned an invalid link payload", 0 },
        RegisterCase { "no_device_code", Reply::json(200, R"({"user_code":"UC-1"})"), State::failed,
                       "Server returned an invalid link payload", 0 },
        RegisterCase { "error_text", Reply::json(400, R"({"error":"device_name_required"})"), State::failed,
                       "device_name_required", 0 },
        RegisterCase { "error_without_body", Reply::empty(500), State::failed, "HTTP 500", 0 },
        RegisterCase { "not_an_object", Reply::text(200, "<html>maintenance</html>", "text/html"), State::failed,
                       "Failed to start link", 0 },
        RegisterCase { "connection_dropped", Reply::dropConnection(), State::failed, clientError, 0 }),
    [](const auto& row) { return std::string(row.param.name); });

// One scripted token reply and its outcome. The state waitingForUser means the poll goes on;
// message is not read in that case, because such a reply notifies no one.
struct TokenCase
{
    const char* name;
    Reply reply;
    State state;
    const char* message;
};

class TokenReplies : public DeviceAuthFixture, public ::testing::WithParamInterface<TokenCase>
{
};

TEST_P(TokenReplies, EndThePollOrArmItAgain)
{
    const auto& c = GetParam();
    // 1500 differs from the 2000 used when no interval is given, so the check on the timer after a
    // pending reply shows that the service's interval was kept.
    fake.script("POST", "/api/device/register",
                Reply::json(200, std::string("{") + codes + R"(,"interval_ms":1500})"));
    fake.script("POST", "/api/device/token", c.reply);
    beginLinkAndAwaitCode();

    // Calling the timer's callback directly runs one poll now instead of waiting out the interval.
    auth.timerCallback();
    EXPECT_FALSE(auth.isTimerRunning()) << "one poll in flight at a time";
    // The two requests are the register and the token one. The body below can be read only once
    // the second has arrived.
    ASSERT_TRUE(fake.waitForRequests(2, 30000));
    EXPECT_EQ(juce::JSON::parse(fake.requestsTo("POST", "/api/device/token")[0].body)["device_code"].toString(),
              "dc-1");

    // A pending reply sends no notification, so the timer running again is the sign that it has
    // been handled.
    if (c.state == State::waitingForUser)
    {
        ASSERT_TRUE(pumpMessagesUntil([&] { return auth.isTimerRunning(); }));
        EXPECT_EQ(auth.getTimerInterval(), 1500);
        // Delivers whatever is still queued, so that an unwanted third notification would be
        // counted by the next check.
        pumpPendingMessages();
        EXPECT_EQ(log.received.size(), 2u) << "a pending reply notifies no one";
        EXPECT_EQ(fake.requestsTo("POST", "/api/device/token").size(), 1u) << "and sends nothing at once";
        return;
    }

    // The third notification is the reply's outcome, after the two from starting the link.
    ASSERT_TRUE(awaitNotifications(3));
    EXPECT_EQ(log.received[2].state, c.state);
    expectMessage(log.received[2].message, c.message);
    EXPECT_EQ(auth.getState(), c.state);
    EXPECT_FALSE(auth.isTimerRunning());
    // Compares two truth values: the store must be empty exactly when the link did not succeed, so
    // a failed poll may not leave part of an account behind.
    EXPECT_EQ(store->entries().empty(), c.state != State::linked);
}

// The 202 status keeps the poll going and the other rows end it. On success the message is the
// account's e-mail address. On failure it is the service's error text, or the HTTP status when the
// body is empty. A 200 whose body is no object counts as a failure.
INSTANTIATE_TEST_SUITE_P(
    DeviceLink, TokenReplies,
    ::testing::Values(
        TokenCase { "pending", Reply::json(202, R"({"status":"pending"})"), State::waitingForUser, "" },
        TokenCase { "tokens",
                    Reply::json(200, R"({"access_token":"a-1","refresh_token":"r-1","expires_in":60,
                                        "user":{"email":"p@example.test"},"device_id":"d-1"})"),
                    State::linked, "p@example.test" },
        TokenCase { "error_text", Reply::json(400, R"({"error":"expired_token"})"), State::failed, "expired_token" },
        TokenCase { "error_without_body", Reply::empty(400), State::failed, "HTTP 400" },
        TokenCase { "not_an_object", Reply::text(200, "ok"), State::failed, "Link failed" },
        TokenCase { "connection_dropped", Reply::dropConnection(), State::failed, clientError }),
    [](const auto& row) { return std::string(row.param.name); });

// The whole life of an account against the service's own model: link, renew, forget.
TEST_F(DeviceAuthFixture, LinksRenewsAndUnlinksAgainstTheService)
{
    // Nothing is scripted in this test, so the service's model answers each request and its state
    // carries over from one step to the next.
    beginLinkAndAwaitCode();
    const auto model = fake.model().account();
    EXPECT_EQ(log.received[1], (Notification { State::waitingForUser, fake.model().userCode.c_str() }));
    EXPECT_EQ(auth.getVerificationUrl().toString(true), juce::String(fake.baseUrl() + "/link?code=WXYZ-2345"));

    char host[256] = {};
    // One byte less than the buffer is offered, so the last byte stays zero and the name is
    // terminated even if it gets cut short.
    ASSERT_EQ(::gethostname(host, sizeof(host) - 1), 0);
    const auto registered = juce::JSON::parse(fake.requestsTo("POST", "/api/device/register")[0].body);
    // The bytes are a long dash in UTF-8. They need fromUTF8 because juce::String's plain char
    // constructor expects ASCII.
    EXPECT_EQ(registered["device_name"].toString(), juce::String(host) + juce::String::fromUTF8(" \xe2\x80\x94 Veltrane"));

    // The user has not confirmed yet: the service answers 202 and the poll is armed again.
    auth.timerCallback();
    // Waiting for the timer makes sure the first poll is over before the link is approved and the
    // next poll starts.
    ASSERT_TRUE(pumpMessagesUntil([&] { return auth.isTimerRunning(); }));
    EXPECT_EQ(auth.getState(), State::waitingForUser);

    fake.model().approveLink();
    // Moving the clock shows that the token's lifetime counts from the reply and not from the
    // start of the link: the expiry must be 1700000000000 + 5000 + 3600000 = 1700003605000.
    now += 5000;
    auth.timerCallback();
    ASSERT_TRUE(awaitNotifications(3));
    EXPECT_EQ(log.received[2], (Notification { State::linked, model.email.c_str() }));
    EXPECT_FALSE(auth.isTimerRunning());
    EXPECT_TRUE(auth.hasAccountForRequests());
    EXPECT_EQ(auth.getBetaStatus(), "tester");
    EXPECT_TRUE(auth.hasArtistSeat());
    EXPECT_EQ(auth.getAccessExpiresAtMs(), now + 3600000);

    // The whole map is compared, so a missing entry fails the test as much as a surplus one. The
    // seat is stored as "1" and the expiry as decimal milliseconds.
    const std::map<juce::String, juce::String> linkedEntries {
        { "access_token", "access-1" },       { "refresh_token", "refresh-1" }, { "linked_email", model.email },
        { "access_expires_at_ms", juce::String(now + 3600000) }, { "beta_status", "tester" },
        { "device_id", "device-1" },          { "artist_seat", "1" },
    };
    EXPECT_EQ(accountEntries(*store), linkedEntries);

    // A refresh adds two notifications, refreshing and then linked, which brings the total to
    // five. Both tokens are replaced in the store.
    auth.beginRefresh();
    ASSERT_TRUE(awaitNotifications(5));
    EXPECT_EQ(log.received[3], (Notification { State::refreshing, "" }));
    EXPECT_EQ(log.received[4], (Notification { State::linked, model.email.c_str() }));
    EXPECT_EQ(accountEntries(*store)["access_token"], "access-2");
    EXPECT_EQ(accountEntries(*store)["refresh_token"], "refresh-2");
    EXPECT_EQ(accountEntries(*store)["beta_status"], "tester") << "a refresh keeps the beta status";

    // Unlinking adds a single idle notification and clears the account from memory as well as from
    // the store.
    auth.unlink();
    ASSERT_TRUE(awaitNotifications(6));
    EXPECT_EQ(log.received[5], (Notification { State::idle, "" }));
    EXPECT_TRUE(store->entries().empty());
    EXPECT_FALSE(auth.hasAccountForRequests());
    EXPECT_EQ(auth.getRefreshToken(), "");
}

// A token reply is merged into the held account: fields it leaves out keep their old values, and
// an empty e-mail counts as left out. The beta status is the exception and falls back to "none".
TEST_F(DeviceAuthFixture, TokenFieldsMissingFromAReplyKeepWhatWasHeld)
{
    // The values are access token, refresh token, e-mail, expiry, beta status, device and seat. An
    // expiry of 5 lies far before startMs, so the later expiry check cannot pass on the old value.
    auth.restoreAccount({ "old-access", "old-refresh", "old@example.test", "5", "gold", "old-device", "1" });
    fake.script("POST", "/api/device/token",
                Reply::json(200, R"({"access_token":"new-access","user":{"email":""}})"));
    beginLinkAndAwaitCode();
    EXPECT_EQ(auth.getRefreshToken(), "old-refresh") << "starting a link clears no tokens";

    auth.timerCallback();
    ASSERT_TRUE(awaitNotifications(3));
    // The notification also names the e-mail that was kept, not the empty one from the reply.
    EXPECT_EQ(log.received[2], (Notification { State::linked, "old@example.test" }));
    EXPECT_EQ(auth.getAccessToken(), "new-access");
    EXPECT_EQ(auth.getRefreshToken(), "old-refresh");
    EXPECT_EQ(auth.getDeviceId(), "old-device");
    EXPECT_TRUE(auth.hasArtistSeat());
    EXPECT_EQ(auth.getBetaStatus(), "none") << "the link's own reply gave no beta status";
    EXPECT_EQ(auth.getAccessExpiresAtMs(), startMs + 3600000) << "an hour when the reply names no lifetime";
    // The kept values are written to the store together with the new ones, so a later run would
    // load the merged account.
    EXPECT_EQ(accountEntries(*store)["refresh_token"], "old-refresh");
    EXPECT_EQ(accountEntries(*store)["beta_status"], "none");
}

// The lifetime is the service's number: one too large for the clock must not wrap into the past.
TEST_F(DeviceAuthFixture, AHugeTokenLifetimeSaturates)
{
    // The number of seconds still fits into 64 bits, but a thousand times as many milliseconds
    // does not. The result must stop at the largest value, which keeps the token from looking
    // expired.
    fake.script("POST", "/api/device/token",
                Reply::json(200, R"({"access_token":"a","refresh_token":"r","expires_in":9000000000000000000})"));
    beginLinkAndAwaitCode();
    auth.timerCallback();
    ASSERT_TRUE(awaitNotifications(3));
    EXPECT_EQ(auth.getState(), State::linked);
    EXPECT_EQ(auth.getAccessExpiresAtMs(), std::numeric_limits<juce::int64>::max());
}

// Pins the edge of the code's lifetime: a poll at exactly the expiry time still goes out, one a
// millisecond later fails the link.
TEST_F(DeviceAuthFixture, TheCodeExpiresTenMinutesAfterItWasIssued)
{
    // The body names no status, so the 202 alone has to mark the reply as pending.
    fake.script("POST", "/api/device/token", Reply::json(202, "{}"));
    beginLinkAndAwaitCode();

    now = startMs + auth::DeviceAuth::codeLifetimeMs; // the last millisecond still polls
    auth.timerCallback();
    ASSERT_TRUE(pumpMessagesUntil([&] { return auth.isTimerRunning(); }));

    // Past the expiry the callback ends the link without asking the service, which is why the
    // request count below stays at one.
    now += 1;
    auth.timerCallback();
    ASSERT_TRUE(awaitNotifications(3));
    EXPECT_EQ(log.received[2], (Notification { State::failed, "Link code expired" }));
    EXPECT_FALSE(auth.isTimerRunning());
    EXPECT_EQ(fake.requestsTo("POST", "/api/device/token").size(), 1u);
}

TEST_F(DeviceAuthFixture, CancelGoesBackToTheHeldAccountAndDropsTheLateReply)
{
    struct Case
    {
        const char* name;
        bool accountHeld;
        State after;
    };
    // Cancelling must lead back to linked when an account was held before the link began, and to
    // idle when there was none.
    for (const auto& c : { Case { "with an account", true, State::linked }, Case { "without", false, State::idle } })
    {
        SCOPED_TRACE(c.name);
        auto own = makeLink();
        NotificationLog notes;
        // The wait for two requests further down must count this pass alone; requests left from
        // the first pass would satisfy it too early.
        fake.clearLog();
        if (c.accountHeld)
            own->restoreAccount({ "held-access", "held-refresh", "held@example.test", "1", "", "", "" });
        // The delay keeps the token reply back, so that the cancel comes first.
        fake.script("POST", "/api/device/token",
                    Reply::json(200, R"({"access_token":"late","refresh_token":"late","user":{"email":"late"}})")
                        .delayed(50));
        own->beginLink(notes.listener());
        // The fixture's own wait looks at its shared log, so a link with a separate log needs this
        // one.
        ASSERT_TRUE(pumpMessagesUntil([&] { return notes.received.size() >= 2; }));

        own->timerCallback();
        // The token request is already under way here. The state, the user code and the code's
        // expiry must change at once, before any message is pumped.
        own->cancelLink();
        EXPECT_EQ(own->getState(), c.after);
        EXPECT_EQ(own->getUserCode(), "");
        EXPECT_EQ(own->getCodeExpiresAtMs(), 0);

        // Let the late reply arrive; nothing may come of it.
        ASSERT_TRUE(fake.waitForRequests(2, 30000));
        // The condition never holds, so this pumps for its full time, well beyond the reply's
        // delay. The result is of no interest.
        pumpMessagesUntil([] { return false; }, 400);
        ASSERT_EQ(notes.received.size(), 3u);
        // The third notification is the cancel's own; a late reply that got through would have
        // added a fourth.
        EXPECT_EQ(notes.received[2], (Notification { c.after, "" }));
        EXPECT_EQ(own->getState(), c.after);
        // Had the late reply been accepted, this would read "late".
        EXPECT_EQ(own->getAccessToken(), c.accountHeld ? "held-access" : "");
    }
}

TEST_F(DeviceAuthFixture, NothingReachesTheListenerOnceTheLinkIsGone)
{
    fake.script("POST", "/api/device/register", Reply::json(200, std::string("{") + codes + "}").delayed(50));
    // Declared outside the inner block because the listener points to it and must not outlive it.
    NotificationLog notes;
    {
        auto own = makeLink();
        own->beginLink(notes.listener()); // posts a notification and sends the register request
    }
    // The register request still arrives although its link is gone, so there is a late reply whose
    // effect can be ruled out.
    ASSERT_TRUE(fake.waitForRequests(1, 30000));
    pumpMessagesUntil([] { return false; }, 400);
    // Even the first notification must not appear: it was queued before the link was destroyed but
    // had not been delivered yet.
    EXPECT_TRUE(notes.received.empty());
}
} // namespace
} // namespace veltrane::testing
