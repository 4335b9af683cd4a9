// Taking a stored account, renewing its token (also when another instance renewed it first), and forgetting it.
#include "DeviceAuthFixture.h"

namespace veltrane::testing
{
namespace
{
using auth::State;

// One stored account and what a link must hold after taking it. When linked is false, the
// remaining expectations are those of an empty link.
struct RestoreCase
{
    const char* name;
    auth::StoredAccount stored;
    bool linked;
    juce::int64 expiresAtMs;
    bool artistSeat;
};

// An account is complete when it has an access token, a refresh token and some expiry text.
// E-mail, beta status, device and seat may be empty.
TEST_F(DeviceAuthFixture, RestoresOnlyACompleteAccountAndTellsNoOne)
{
    // The expiry is read leniently: leading spaces are skipped, a sign is accepted and reading
    // stops at the first other character, so "  -12abc" gives -12 and "soon" gives 0. A number too
    // large stops at the 64-bit maximum. Text without digits is still accepted, while an empty
    // expiry rejects the whole account. The seat counts only when it is exactly "1".
    const RestoreCase cases[] = {
        { "all seven", { "a", "r", "p@example.test", "1700000000123", "gold", "d", "1" }, true, 1700000000123, true },
        { "no e-mail", { "a", "r", "", "42", "", "", "0" }, true, 42, false },
        { "seat spelt otherwise", { "a", "r", "", "42", "", "", "true" }, true, 42, false },
        { "expiry with space, sign and tail", { "a", "r", "", "  -12abc", "", "", "" }, true, -12, false },
        { "expiry without digits", { "a", "r", "", "soon", "", "", "" }, true, 0, false },
        { "expiry past 64 bits", { "a", "r", "", "99999999999999999999", "", "", "" }, true,
          std::numeric_limits<juce::int64>::max(), false },
        { "no refresh token", { "a", "", "p@example.test", "42", "", "", "1" }, false, 0, false },
        { "no access token", { "", "r", "", "42", "", "", "" }, false, 0, false },
        { "no expiry", { "a", "r", "", "", "", "", "" }, false, 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new link for each row, so a rejected account is seen against an empty link and not
        // against the previous row's values.
        auto own = makeLink();
        own->restoreAccount(c.stored);
        EXPECT_EQ(own->getState(), c.linked ? State::linked : State::idle);
        EXPECT_EQ(own->getAccessExpiresAtMs(), c.expiresAtMs);
        EXPECT_EQ(own->hasArtistSeat(), c.artistSeat);
        // A rejected account leaves nothing behind, not even the fields that were filled in.
        EXPECT_EQ(own->getAccessToken(), c.linked ? c.stored.accessToken : juce::String());
        EXPECT_EQ(own->getLinkedEmail(), c.linked ? c.stored.linkedEmail : juce::String());
        EXPECT_EQ(own->getBetaStatus(), c.linked ? c.stored.betaStatus : juce::String());
        EXPECT_EQ(own->getDeviceId(), c.linked ? c.stored.deviceId : juce::String());
    }
    pumpPendingMessages();
    EXPECT_EQ(fake.requestCount(), 0u) << "a restore asks the service nothing";
}

// One refresh reply and its effect on the account. When renewed and forgotten are both false, the
// refresh failed but the old tokens stay in use.
struct RefreshCase
{
    const char* name;
    std::optional<Reply> reply; // none: the service's model answers
    State state;
    const char* message;
    bool renewed;
    bool forgotten;
};

class RefreshReplies : public DeviceAuthFixture, public ::testing::WithParamInterface<RefreshCase>
{
};

TEST_P(RefreshReplies, RenewKeepOrForgetTheAccount)
{
    const auto& c = GetParam();
    // Without a script the service's model answers and hands out the next pair of tokens.
    if (c.reply)
        fake.script("POST", "/api/device/refresh", *c.reply);
    const auto before = storedFakeAccount();
    // The account goes into the store as well as the link, because a refusal must clear both and a
    // passing failure must leave both alone.
    storeAccount(before);
    auth.restoreAccount(before);
    // This comes after the restore, so the cancel inside it returns to the linked account. The two
    // notifications it causes are dropped, which makes the refresh's own start at index 0.
    installListener(auth, log);

    auth.beginRefresh();
    // The state changes within the call itself, before any message is delivered.
    EXPECT_EQ(auth.getState(), State::refreshing);
    ASSERT_TRUE(awaitNotifications(2));
    EXPECT_EQ(log.received[0], (Notification { State::refreshing, "" }));
    EXPECT_EQ(log.received[1], (Notification { c.state, juce::String::fromUTF8(c.message) }));
    EXPECT_EQ(auth.getState(), c.state);
    // Installing the listener starts a link, which also talks to the service, so the refresh
    // request is looked up by its path.
    EXPECT_EQ(juce::JSON::parse(fake.requestsTo("POST", "/api/device/refresh")[0].body)["refresh_token"].toString(),
              before.refreshToken);

    const auto entries = accountEntries(*store);
    if (c.forgotten)
    {
        EXPECT_TRUE(entries.empty());
        EXPECT_EQ(auth.getAccessToken(), "");
        EXPECT_EQ(auth.getRefreshToken(), "");
        EXPECT_EQ(auth.getAccessExpiresAtMs(), 0);
        EXPECT_FALSE(auth.hasArtistSeat());
        return;
    }
    // After a failure that does not end the session, the earlier pair must still be there in
    // memory and in the store.
    const juce::String access = c.renewed ? "access-2" : before.accessToken;
    const juce::String refresh = c.renewed ? "refresh-2" : before.refreshToken;
    EXPECT_EQ(auth.getAccessToken(), access);
    EXPECT_EQ(auth.getRefreshToken(), refresh);
    EXPECT_EQ(entries.at("access_token"), access);
    EXPECT_EQ(entries.at("refresh_token"), refresh);
    EXPECT_EQ(auth.getBetaStatus(), before.betaStatus);
    EXPECT_EQ(auth.getAccessExpiresAtMs(), c.renewed ? startMs + 3600000 : auth::parseStoredMilliseconds(before.accessExpiresAtMs));
}

// In these rows only the 401 costs the user the account. A 503, a 500 or an unreadable body leaves
// it linked, with the trouble given as the message. In the refused row the store still holds the
// very token that was sent, so there is no newer set to fall back on.
INSTANTIATE_TEST_SUITE_P(
    TokenRefresh, RefreshReplies,
    ::testing::Values(
        RefreshCase { "renewed", std::nullopt, State::linked, "player@example.test", true, false },
        RefreshCase { "service_unavailable", Reply::empty(503), State::linked, "HTTP 503", false, false },
        RefreshCase { "service_error_text", Reply::json(500, R"({"error":"maintenance"})"), State::linked,
                      "maintenance", false, false },
        RefreshCase { "not_an_object", Reply::text(200, "ok"), State::linked, "Refresh failed", false, false },
        RefreshCase { "refused", Reply::json(401, R"({"error":"invalid_refresh_token"})"), State::failed,
                      "Session expired \xe2\x80\x94 please re-link", false, true }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DeviceAuthFixture, RefreshWithoutARefreshTokenDoesNothing)
{
    // Without a listener the log would stay empty whatever happened, and the check on it would
    // prove nothing.
    installListener(auth, log);
    auth.beginRefresh();
    // Gives a wrongly posted notification the chance to arrive before the log is checked.
    pumpPendingMessages();
    EXPECT_EQ(auth.getState(), State::idle);
    EXPECT_TRUE(log.received.empty());
    EXPECT_TRUE(fake.requestsTo("POST", "/api/device/refresh").empty());
}

// Two instances (two plug-ins, or the standalone beside one) share the stored entries and both renew the same
// token. The service retires a refresh token once used, so the second one is refused; it must take the set the
// first one stored instead of wiping the account for both.
TEST_F(DeviceAuthFixture, ASecondInstanceRefusedAfterTheFirstRenewedTakesTheStoredSet)
{
    storeAccount(storedFakeAccount());
    auto first = makeLink();
    auto second = makeLink();
    // Both links load the same set, so they start out with the same refresh token.
    first->restoreAccount(auth::StoredAccount::load());
    second->restoreAccount(auth::StoredAccount::load());

    NotificationLog firstLog;
    NotificationLog secondLog;
    installListener(*first, firstLog);
    installListener(*second, secondLog);

    first->beginRefresh();
    // The first renewal must be finished and stored before the second begins; this order is what
    // makes the second one's token outdated.
    ASSERT_TRUE(pumpMessagesUntil([&] { return firstLog.received.size() >= 2; }));
    ASSERT_EQ(first->getRefreshToken(), "refresh-2");

    // The second link still sends the token it loaded at the start. After the refusal it finds a
    // different set in the store, takes that over and reports linked instead of an expired
    // session.
    second->beginRefresh();
    ASSERT_TRUE(pumpMessagesUntil([&] { return secondLog.received.size() >= 2; }));
    EXPECT_EQ(secondLog.received[1], (Notification { State::linked, "player@example.test" }));
    EXPECT_EQ(second->getState(), State::linked);
    EXPECT_EQ(second->getAccessToken(), "access-2");
    EXPECT_EQ(second->getRefreshToken(), "refresh-2");
    EXPECT_EQ(accountEntries(*store).at("refresh_token"), "refresh-2") << "the account survives";
    // The full number of entries shows that the refusal removed nothing from the store.
    EXPECT_EQ(accountEntries(*store).size(), auth::accountKey::all.size());
    // One request from each link: taking over the stored set needs no further refresh.
    EXPECT_EQ(fake.requestsTo("POST", "/api/device/refresh").size(), 2u);
}

TEST_F(DeviceAuthFixture, UnlinkForgetsTheAccountHereAndInTheStore)
{
    storeAccount(storedFakeAccount());
    auth.restoreAccount(auth::StoredAccount::load());
    // This entry shares the common prefix but is not part of the account, so unlinking has to
    // remove the account's own keys and not everything under the prefix.
    store->write(auth::credentialTarget("veltrane_test"), "unrelated");

    auth.unlink();
    EXPECT_EQ(auth.getState(), State::idle);
    EXPECT_FALSE(auth.isTimerRunning());
    // Comparing the whole map shows both that the account's entries are gone and that the
    // unrelated one is unchanged.
    EXPECT_EQ(accountEntries(*store), (std::map<juce::String, juce::String> { { "veltrane_test", "unrelated" } }));
    EXPECT_EQ(auth.getAccessToken(), "");
    EXPECT_EQ(auth.getLinkedEmail(), "");
    EXPECT_EQ(auth.getDeviceId(), "");
    // Unlinking happens locally. The total can be checked here because no listener was installed,
    // which would have started a link.
    EXPECT_EQ(fake.requestCount(), 0u);
}
} // namespace
} // namespace veltrane::testing
