#pragma once

#include "service/auth/StoredAccount.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace veltrane::api
{
class ApiClient;
struct Response;
} // namespace veltrane::api

namespace veltrane::auth
{
// The account-link state.
enum class State : int
{
    idle = 0,
    requestingCode = 1,
    waitingForUser = 2,
    linked = 3,
    refreshing = 4,
    failed = 5,
};

// Links the plug-in to the user's account with a device code, keeps the account's tokens and profile (mirrored in
// the credential store), renews the access token and forgets the account on request. Everything runs on the message
// thread; only the state may be read from elsewhere. The timer drives the token poll while a code is shown and acts
// as a one-shot: only a pending (202) reply arms it again, so at most one poll is in flight.
class DeviceAuth : public juce::Timer
{
public:
    // Receives every state change, asynchronously on the message thread, with the state of the moment it was made.
    using Listener = std::function<void(State, const juce::String&)>;
    // Now, in epoch milliseconds. Tests pass their own.
    using Clock = std::function<juce::int64()>;

    static constexpr int defaultPollIntervalMs = 2000;
    // How long a code is taken to be valid, whatever the service says.
    static constexpr juce::int64 codeLifetimeMs = 600000;
    static constexpr int requestTimeoutMs = 30000;

    explicit DeviceAuth(api::ApiClient& client, Clock clock = {});
    ~DeviceAuth() override;

    DeviceAuth(const DeviceAuth&) = delete;
    DeviceAuth& operator=(const DeviceAuth&) = delete;

    // Takes a stored account and counts as linked, without a request or a notification, when the access token,
    // the refresh token and the expiry are all there; otherwise changes nothing.
    void restoreAccount(const StoredAccount& stored);

    // Starts a link: asks the service for a code pair, then polls until the user confirms it or it expires.
    // The listener replaces the one held.
    void beginLink(Listener listener);
    // Stops a link in progress: back to linked when an access token is held, else idle.
    void cancelLink();
    // Renews the access token with the refresh token; does nothing without one.
    void beginRefresh();
    // Forgets the account here and in the credential store.
    void unlink();

    // The token poll tick; public so that tests can run it without waiting for the timer.
    void timerCallback() override;

    State getState() const { return state.load(); }
    // Linked (or refreshing) with an access token: what every account-bound request needs.
    bool hasAccountForRequests() const;
    const juce::String& getAccessToken() const { return accessToken; }
    const juce::String& getRefreshToken() const { return refreshToken; }
    const juce::String& getLinkedEmail() const { return linkedEmail; }
    const juce::String& getBetaStatus() const { return betaStatus; }
    const juce::String& getDeviceId() const { return deviceId; }
    bool hasArtistSeat() const { return artistSeat; }
    juce::int64 getAccessExpiresAtMs() const { return accessExpiresAtMs; }

    // The link in progress.
    const juce::String& getDeviceCode() const { return deviceCode; }
    const juce::String& getUserCode() const { return userCode; }
    const juce::URL& getVerificationUrl() const { return verificationUrl; }
    int getPollIntervalMs() const { return pollIntervalMs; }
    juce::int64 getCodeExpiresAtMs() const { return codeExpiresAtMs; }

    // Now by this object's clock, so that callers judge the token's expiry by the same time.
    juce::int64 nowMs() const;

    // The name this device registers under: the host name followed by " — Veltrane".
    static juce::String deviceName();

private:
    using AliveFlag = std::shared_ptr<std::atomic<bool>>;

    void setState(State next);
    void notifyState(const juce::String& message);
    void applyTokenResponse(const juce::var& json);
    void clearAccount();
    void adoptStoredAccount(const StoredAccount& stored);
    void forgetLinkInProgress();

    void handleRegisterReply(const api::Response& response);
    void handleTokenReply(const api::Response& response);
    void handleRefreshReply(const api::Response& response, const juce::String& sentRefreshToken);

    api::ApiClient& client;
    Clock clock;
    std::atomic<State> state { State::idle };
    Listener listener;
    juce::String deviceCode;
    juce::String userCode;
    juce::URL verificationUrl;
    int pollIntervalMs = defaultPollIntervalMs;
    juce::int64 codeExpiresAtMs = 0;
    juce::String accessToken;
    juce::String refreshToken;
    juce::String linkedEmail;
    juce::String betaStatus;
    juce::String deviceId;
    bool artistSeat = false;
    juce::int64 accessExpiresAtMs = 0;
    AliveFlag alive = std::make_shared<std::atomic<bool>>(true);

    JUCE_LEAK_DETECTOR(DeviceAuth)
};
} // namespace veltrane::auth
