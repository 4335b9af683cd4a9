#pragma once

// A device link talking to the in-process fake service, with its own clock, an in-memory credential store and a
// record of every notification.

#include "service/api/ApiClient.h"
#include "service/auth/CredentialStore.h"
#include "service/auth/DeviceAuth.h"
#include "service/auth/MemoryCredentialBackend.h"
#include "support/FakeService.h"
#include "support/FakeServiceModel.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace veltrane::testing
{
struct Notification
{
    auth::State state;
    juce::String message;
    bool operator==(const Notification& other) const { return state == other.state && message == other.message; }
};

inline std::ostream& operator<<(std::ostream& out, const Notification& n)
{
    return out << "{" << static_cast<int>(n.state) << ", \"" << n.message << "\"}";
}

struct NotificationLog
{
    std::vector<Notification> received;
    auth::DeviceAuth::Listener listener()
    {
        return [this](auth::State state, const juce::String& message) { received.push_back({ state, message }); };
    }
};

// The seven account entries as the in-memory store holds them, keyed without the common prefix.
inline std::map<juce::String, juce::String> accountEntries(const auth::MemoryCredentialBackend& store)
{
    std::map<juce::String, juce::String> entries;
    for (const auto& [target, value] : store.entries())
        entries[target.fromFirstOccurrenceOf("com.zorqlabs.Veltrane:", false, false)] = value;
    return entries;
}

class DeviceAuthFixture : public ::testing::Test
{
protected:
    static constexpr juce::int64 startMs = 1700000000000;

    void SetUp() override
    {
        setenv("VELTRANE_API", fake.baseUrl().c_str(), 1);
        previousStore = auth::setCredentialBackend(store);
    }

    void TearDown() override
    {
        EXPECT_TRUE(fake.violations().empty()) << fake.violations().front();
        auth::setCredentialBackend(previousStore);
        unsetenv("VELTRANE_API");
    }

    std::unique_ptr<auth::DeviceAuth> makeLink()
    {
        return std::make_unique<auth::DeviceAuth>(client, [this] { return now; });
    }

    bool awaitNotifications(std::size_t count)
    {
        return pumpMessagesUntil([&] { return log.received.size() >= count; });
    }

    // Starts a link and waits for the register reply's notification.
    void beginLinkAndAwaitCode()
    {
        auth.beginLink(log.listener());
        ASSERT_TRUE(awaitNotifications(2));
    }

    // Only a link installs a listener: start one and cancel it at once, then forget those two notifications.
    static void installListener(auth::DeviceAuth& target, NotificationLog& notes)
    {
        target.beginLink(notes.listener());
        target.cancelLink();
        ASSERT_TRUE(pumpMessagesUntil([&] { return notes.received.size() >= 2; }));
        notes.received.clear();
    }

    // The fake's account, restored as if from an earlier run.
    auth::StoredAccount storedFakeAccount()
    {
        const auto account = fake.model().account();
        return { account.accessToken, account.refreshToken, account.email, juce::String(startMs + 3600000),
                 account.betaStatus, account.deviceId, account.artistSeat ? "1" : "0" };
    }

    void storeAccount(const auth::StoredAccount& account)
    {
        const juce::String values[] = { account.accessToken, account.refreshToken, account.linkedEmail,
                                        account.accessExpiresAtMs, account.betaStatus, account.deviceId,
                                        account.artistSeat };
        for (std::size_t i = 0; i < auth::accountKey::all.size(); ++i)
            auth::storeCredential(auth::accountKey::all[i], values[i]);
    }

    FakeService fake;
    std::shared_ptr<auth::MemoryCredentialBackend> store = std::make_shared<auth::MemoryCredentialBackend>();
    std::shared_ptr<auth::CredentialBackend> previousStore;
    api::ApiClient client;
    juce::int64 now = startMs;
    std::unique_ptr<auth::DeviceAuth> link = makeLink();
    auth::DeviceAuth& auth = *link;
    NotificationLog log;
};
} // namespace veltrane::testing
