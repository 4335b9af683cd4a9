/*
 * Runs the device-code link as a state machine: beginLink() asks for a code pair, the timer polls
 * for the tokens, and the token reply ends as linked or failed. Each request sets or checks its
 * state first, and each reply handler drops replies that find another state, which is how
 * cancelLink() and unlink() void what is still in flight. Link and refresh replies both pass
 * through applyTokenResponse(), which updates the fields and writes them to the credential store.
 * Listeners are told through the message queue, not from inside the call that changed the state.
 */
#include "service/auth/DeviceAuth.h"

#include "service/api/ApiClient.h"
#include "service/api/ServiceAddress.h"
#include "service/auth/CredentialStore.h"

#include <unistd.h>

#include <limits>

namespace veltrane::auth
{
namespace
{
constexpr juce::int64 defaultTokenLifetimeSeconds = 3600;
// A name longer than this is cut; the platform's own limit for the computer's name.
constexpr int maxHostNameLength = 127;

juce::int64 systemNowMs() { return juce::Time::currentTimeMillis(); }

// The service's numbers are outside input: a lifetime too large for the clock saturates instead of wrapping.
juce::int64 addSeconds(juce::int64 nowMs, juce::int64 seconds)
{
    juce::int64 ms = 0;
    juce::int64 sum = 0;
    // With nowMs 1000 and 60 seconds the result is 61000. Either step may overflow, and the sign
    // of seconds then picks the end to stick at, because sum is still 0 when the multiplication is
    // the one that failed.
    if (__builtin_mul_overflow(seconds, juce::int64 { 1000 }, &ms) || __builtin_add_overflow(nowMs, ms, &sum))
        return seconds > 0 ? std::numeric_limits<juce::int64>::max() : std::numeric_limits<juce::int64>::min();
    return sum;
}

// A missing member reads as empty text, while a number comes back as its digits.
juce::String textMember(const juce::var& object, const char* name) { return object.getProperty(name, {}).toString(); }

juce::String orDefault(const juce::String& text, const char* fallback)
{
    return text.isNotEmpty() ? text : juce::String(fallback);
}
} // namespace

DeviceAuth::DeviceAuth(api::ApiClient& apiClient, Clock nowClock)
    : client(apiClient), clock(nowClock ? std::move(nowClock) : Clock(systemNowMs))
{
}

DeviceAuth::~DeviceAuth()
{
    // Queued notifications and pending replies hold their own reference to the flag. Those that
    // run later see false and leave the destroyed object alone.
    alive->store(false);
    stopTimer();
}

juce::int64 DeviceAuth::nowMs() const { return clock(); }

bool DeviceAuth::hasAccountForRequests() const
{
    const auto current = getState();
    // During a refresh the old access token is still held, so requests can go on with it.
    return (current == State::linked || current == State::refreshing) && accessToken.isNotEmpty();
}

juce::String DeviceAuth::deviceName()
{
    // The zeroed buffer and the size less one keep the text terminated even when a long name is
    // cut. If the call fails the name stays empty and only the suffix is returned.
    char host[256] = {};
    juce::String name;
    if (::gethostname(host, sizeof(host) - 1) == 0)
        name = juce::String::fromUTF8(host).substring(0, maxHostNameLength);
    return name + juce::String::fromUTF8(" \xe2\x80\x94 Veltrane");
}

// Changing the state and telling the listener are separate steps, which lets restoreAccount() link
// silently.
void DeviceAuth::setState(State next) { state.store(next); }

void DeviceAuth::notifyState(const juce::String& message)
{
    const auto now = getState();
    // The state and the listener are copied now, so a message already queued still reaches the
    // listener it was meant for, with the state of this moment, even if beginLink() replaces the
    // listener meanwhile.
    juce::MessageManager::callAsync([flag = alive, target = listener, now, message] {
        if (flag->load() && target)
            target(now, message);
    });
}

void DeviceAuth::restoreAccount(const StoredAccount& stored)
{
    if (stored.isComplete())
        adoptStoredAccount(stored);
}

// Replaces every account field, also with empty text, where applyTokenResponse() keeps what a
// reply leaves out. Nothing is written back to the credential store.
void DeviceAuth::adoptStoredAccount(const StoredAccount& stored)
{
    accessToken = stored.accessToken;
    refreshToken = stored.refreshToken;
    linkedEmail = stored.linkedEmail;
    betaStatus = stored.betaStatus;
    deviceId = stored.deviceId;
    // Matches the "1" or "0" written by applyTokenResponse(); any other text, also a missing
    // entry, means no seat.
    artistSeat = stored.artistSeat == "1";
    accessExpiresAtMs = parseStoredMilliseconds(stored.accessExpiresAtMs);
    setState(State::linked);
}

void DeviceAuth::forgetLinkInProgress()
{
    deviceCode.clear();
    userCode.clear();
    verificationUrl = juce::URL();
    codeExpiresAtMs = 0;
}

void DeviceAuth::beginLink(Listener newListener)
{
    // The listener goes in before the first notification, and the timer stops before the old code
    // is dropped, so no tick polls with an empty code. The tokens of a linked account stay
    // untouched, and cancelLink() relies on that.
    listener = std::move(newListener);
    stopTimer();
    forgetLinkInProgress();
    pollIntervalMs = defaultPollIntervalMs;
    setState(State::requestingCode);
    notifyState({});

    client.postJson(apiUrl("/api/device/register"), jsonObject({ { "device_name", deviceName() } }),
                    [this, flag = alive](api::Response response) {
                        if (flag->load())
                            handleRegisterReply(response);
                    });
}

void DeviceAuth::handleRegisterReply(const api::Response& response)
{
    // A reply that comes after cancelLink() or unlink() finds the state moved on and is ignored.
    if (getState() != State::requestingCode)
        return;
    if (!response.succeeded() || !response.json.isObject())
    {
        setState(State::failed);
        notifyState(orDefault(response.error, "Failed to start link"));
        return;
    }

    const auto code = textMember(response.json, "device_code");
    const auto shownCode = textMember(response.json, "user_code");
    if (code.isEmpty() || shownCode.isEmpty())
    {
        setState(State::failed);
        notifyState("Server returned an invalid link payload");
        return;
    }

    const auto interval = static_cast<juce::int64>(response.json.getProperty("interval_ms", defaultPollIntervalMs));
    deviceCode = code;
    userCode = shownCode;
    verificationUrl = juce::URL(textMember(response.json, "verification_url"));
    // An interval of 5000 is used as it is, 0 or a negative one gives the default 2000, and one
    // too large for an int is capped before the cast.
    pollIntervalMs = interval >= 1 ? static_cast<int>(std::min<juce::int64>(interval, std::numeric_limits<int>::max()))
                                   : defaultPollIntervalMs;
    // Counted from the arrival of the reply, by this object's clock: ten minutes from now.
    codeExpiresAtMs = nowMs() + codeLifetimeMs;
    setState(State::waitingForUser);
    // The user code travels as the message of the waitingForUser state, so the listener can show
    // it at once.
    notifyState(userCode);
    startTimer(pollIntervalMs);
}

void DeviceAuth::timerCallback()
{
    // A JUCE timer repeats until stopped; without this, further ticks would send polls while one
    // is still unanswered.
    stopTimer();
    if (getState() != State::waitingForUser)
        return;
    // Zero means no expiry is set. A code received at 1000000 expires at 1600000: a tick at
    // exactly that time still polls, one a millisecond later fails the link.
    if (codeExpiresAtMs > 0 && codeExpiresAtMs < nowMs())
    {
        setState(State::failed);
        notifyState("Link code expired");
        return;
    }

    client.postJson(apiUrl("/api/device/token"), jsonObject({ { "device_code", deviceCode } }),
                    [this, flag = alive](api::Response response) {
                        if (flag->load())
                            handleTokenReply(response);
                    });
}

void DeviceAuth::handleTokenReply(const api::Response& response)
{
    if (getState() != State::waitingForUser)
        return;
    // Pending has to be handled first, since everything past this branch ends the link as linked
    // or failed.
    if (response.status == 202)
    {
        startTimer(pollIntervalMs);
        return;
    }
    if (!response.succeeded() || !response.json.isObject())
    {
        setState(State::failed);
        notifyState(orDefault(response.error, "Link failed"));
        return;
    }

    const auto user = response.json.getProperty("user", {});
    // Set before applyTokenResponse(), which writes it to the store. Only a link sets it from a
    // reply; a refresh keeps the value held.
    betaStatus = user.isObject() ? orDefault(textMember(user, "beta_status"), "none") : juce::String("none");
    applyTokenResponse(response.json);
    setState(State::linked);
    notifyState(linkedEmail);
}

// Serves link and refresh replies alike. A missing or empty text keeps the value held, so a
// refresh reply may carry just a new access token. The whole set is then stored again, so that the
// entries match the fields.
void DeviceAuth::applyTokenResponse(const juce::var& json)
{
    if (const auto token = textMember(json, "access_token"); token.isNotEmpty())
        accessToken = token;
    if (const auto token = textMember(json, "refresh_token"); token.isNotEmpty())
        refreshToken = token;
    const auto expiresIn = json.getProperty("expires_in", {});
    // Without expires_in, a reply at 1000000 gives an expiry of 4600000, one hour on. An explicit
    // 0 is kept and means already expired.
    const auto lifetime = expiresIn.isVoid() ? defaultTokenLifetimeSeconds : static_cast<juce::int64>(expiresIn);
    accessExpiresAtMs = addSeconds(nowMs(), lifetime);

    if (const auto user = json.getProperty("user", {}); user.isObject())
    {
        if (const auto email = textMember(user, "email"); email.isNotEmpty())
            linkedEmail = email;
        // Tells an explicit false, which takes the seat away, from a missing member, which leaves
        // it as it was.
        if (user.hasProperty("artist_seat"))
            artistSeat = static_cast<bool>(user["artist_seat"]);
    }
    if (const auto id = textMember(json, "device_id"); id.isNotEmpty())
        deviceId = id;

    // A failed write leaves the account in memory only, until the next start.
    storeCredential(accountKey::accessToken, accessToken);
    storeCredential(accountKey::refreshToken, refreshToken);
    if (linkedEmail.isNotEmpty())
        storeCredential(accountKey::linkedEmail, linkedEmail);
    if (betaStatus.isNotEmpty())
        storeCredential(accountKey::betaStatus, betaStatus);
    if (deviceId.isNotEmpty())
        storeCredential(accountKey::deviceId, deviceId);
    storeCredential(accountKey::artistSeat, artistSeat ? "1" : "0");
    storeCredential(accountKey::accessExpiresAtMs, juce::String(accessExpiresAtMs));
}

void DeviceAuth::beginRefresh()
{
    if (refreshToken.isEmpty())
        return;
    // Has to come before the request, as the reply handler accepts only this state. A refresh
    // already in flight is not checked for here; PresetPoller calls this only while linked, so its
    // ticks do not overlap one.
    setState(State::refreshing);
    notifyState({});

    // The token sent is captured with the request, so that a 401 can be judged against that token
    // and not against whatever the field holds by then.
    client.postJson(apiUrl("/api/device/refresh"), jsonObject({ { "refresh_token", refreshToken } }),
                    [this, flag = alive, sent = refreshToken](api::Response response) {
                        if (flag->load())
                            handleRefreshReply(response, sent);
                    });
}

void DeviceAuth::handleRefreshReply(const api::Response& response, const juce::String& sentRefreshToken)
{
    if (getState() != State::refreshing)
        return;
    if (response.status == 401)
    {
        // Another instance sharing the entries may have refreshed first, which retires the token sent here: its
        // newer set is still good, so take it instead of wiping the account for everyone.
        const auto stored = StoredAccount::load();
        // If "A" was sent and the store now holds "B", then "B" is adopted. If it still holds "A",
        // the refused token is the latest one and the account is dropped.
        if (stored.isComplete() && stored.refreshToken != sentRefreshToken)
        {
            adoptStoredAccount(stored);
            notifyState(linkedEmail);
            return;
        }
        clearAccount();
        setState(State::failed);
        notifyState(juce::String::fromUTF8("Session expired \xe2\x80\x94 please re-link"));
        return;
    }
    if (response.succeeded() && response.json.isObject())
    {
        applyTokenResponse(response.json);
        setState(State::linked);
        notifyState(linkedEmail);
        return;
    }
    // Other failures, such as a lost connection, keep the tokens and go back to linked. The access
    // token is still near its expiry, so the next PresetPoller tick tries the refresh again.
    setState(State::linked);
    notifyState(orDefault(response.error, "Refresh failed"));
}

// Clears the fields and the stored entries together; entries left behind could bring the account
// back at the next start. The state is left to the caller.
void DeviceAuth::clearAccount()
{
    accessToken.clear();
    refreshToken.clear();
    linkedEmail.clear();
    betaStatus.clear();
    deviceId.clear();
    accessExpiresAtMs = 0;
    artistSeat = false;
    for (const auto* key : accountKey::all)
        removeCredential(key);
}

void DeviceAuth::unlink()
{
    stopTimer();
    clearAccount();
    // Leaving the waiting or refreshing state also makes a reply still on its way be dropped, so
    // it cannot bring the account back. No request tells the service.
    setState(State::idle);
    notifyState({});
}

void DeviceAuth::cancelLink()
{
    stopTimer();
    forgetLinkInProgress();
    // A link started while an account was held falls back to that account.
    setState(accessToken.isNotEmpty() ? State::linked : State::idle);
    notifyState({});
}
} // namespace veltrane::auth
