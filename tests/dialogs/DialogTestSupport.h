#pragma once

// The dialogs against the in-process fake service: a web client and a device link with their own clock and an
// in-memory credential store, plus the event helpers the dialog tests share.

#include "service/api/ApiClient.h"
#include "service/auth/CredentialStore.h"
#include "service/auth/DeviceAuth.h"
#include "service/auth/MemoryCredentialBackend.h"
#include "support/FakeService.h"
#include "support/FakeServiceModel.h"
#include "support/MessagePump.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace veltrane::testing
{
// True when two colours differ by at most `tolerance` in every channel.
inline bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

inline juce::MouseEvent pressAt(juce::Component& target, juce::Point<int> where)
{
    const auto now = juce::Time::getCurrentTime();
    const auto at = where.toFloat();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &target, &target, now, at, now, 1, false);
}

// Every program the safe opener would have started, instead of starting it.
struct StartedPrograms
{
    std::vector<juce::StringArray> calls;
    std::function<bool(const juce::StringArray&)> starter()
    {
        return [this](const juce::StringArray& arguments) {
            calls.push_back(arguments);
            return true;
        };
    }
};

// Delayed calls held until a test runs them.
struct HeldCalls
{
    std::vector<std::pair<int, std::function<void()>>> pending;
    std::function<void(int, std::function<void()>)> scheduler()
    {
        return [this](int delayMs, std::function<void()> call) { pending.emplace_back(delayMs, std::move(call)); };
    }
    // Runs and forgets every held call.
    void runAll()
    {
        auto due = std::move(pending);
        pending.clear();
        for (auto& [delay, call] : due)
            call();
    }
};

class ServiceFixture : public ::testing::Test
{
protected:
    static constexpr juce::int64 startMs = 1700000000000;

    ServiceFixture()
    {
        setenv("VELTRANE_API", fake.baseUrl().c_str(), 1);
        previousStore = auth::setCredentialBackend(store);
    }

    ~ServiceFixture() override
    {
        link.reset();
        auth::setCredentialBackend(previousStore);
        unsetenv("VELTRANE_API");
    }

    void TearDown() override
    {
        const auto violations = fake.violations();
        EXPECT_TRUE(violations.empty()) << violations.front();
    }

    // The fake's account, taken as if restored from an earlier run, its token valid for `lifetimeMs` more.
    void restoreAccount(juce::int64 lifetimeMs = 3600000)
    {
        const auto account = fake.model().account();
        link->restoreAccount({ account.accessToken, account.refreshToken, account.email,
                               juce::String(now + lifetimeMs), account.betaStatus, account.deviceId, "1" });
    }

    std::vector<RecordedRequest> requestsTo(const char* method, const char* path) const
    {
        return fake.requestsTo(method, path);
    }

    bool awaitRequests(const char* method, const char* path, std::size_t count)
    {
        return pumpMessagesUntil([&] { return fake.requestsTo(method, path).size() >= count; });
    }

    FakeService fake;
    std::shared_ptr<auth::MemoryCredentialBackend> store = std::make_shared<auth::MemoryCredentialBackend>();
    std::shared_ptr<auth::CredentialBackend> previousStore;
    api::ApiClient client;
    juce::int64 now = startMs;
    std::unique_ptr<auth::DeviceAuth> link = std::make_unique<auth::DeviceAuth>(client, [this] { return now; });
    auth::DeviceAuth& auth = *link;
};
} // namespace veltrane::testing
