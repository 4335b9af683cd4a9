// Cancellation, destruction with requests in flight, and who releases the client.
#include "support/ApiTestSupport.h"

#include "support/FakeService.h"

#include <gtest/gtest.h>

#include <memory>

namespace veltrane::testing
{
namespace
{
using api::ApiClient;

// A shared client that records whether its deletion ran on the message thread.
struct TrackedClient
{
    bool deleted = false;
    bool deletedOnMessageThread = false;
    // The deleter writes to the flags through this, so the struct has to stay in place and outlive
    // every copy of the pointer.
    std::shared_ptr<ApiClient> client = std::shared_ptr<ApiClient>(new ApiClient(), [this](ApiClient* c) {
        deletedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        delete c;
        deleted = true;
    });
};

TEST(ClientLifetime, CancelAllSuppressesRunningAndQueuedRequests)
{
    FakeService fake;
    fake.script("GET", "/api/hang", Reply::hang());
    Deliveries deliveries;
    auto client = std::make_unique<ApiClient>();
    const juce::URL hang(fake.baseUrl() + "/api/hang");
    // Two requests occupy both workers, so the third is still queued when everything is cancelled.
    const auto first = client->getJson(hang, deliveries.callback());
    client->getJson(hang, deliveries.callback());
    // Both requests have reached the server, so both workers are busy before the third is added.
    ASSERT_TRUE(fake.waitForRequests(2, 30000));
    const auto queued = client->getJson(juce::URL(fake.baseUrl() + "/"), deliveries.callback());

    client->cancelAll();
    // The flags are set by the time cancelAll returns, for the running request and for the one
    // that never started.
    EXPECT_TRUE(first.cancelled->load());
    EXPECT_TRUE(queued.cancelled->load());
    client.reset(); // waits for the workers, whose connections cancelAll closed
    pumpPendingMessages();

    EXPECT_TRUE(deliveries.responses.empty());
    EXPECT_EQ(fake.requestCount(), 2u); // the queued request never went out
}

TEST(ClientLifetime, RequestsAfterCancelAllStillAnswer)
{
    FakeService fake;
    ApiClient client;
    // Cancelling covers only the requests made so far; it does not shut the client down.
    client.cancelAll();
    const auto r = awaitResponse([&](ApiClient::Callback cb) { client.getJson(juce::URL(fake.baseUrl() + "/"), cb); });
    EXPECT_EQ(r.status, 200);
}

TEST(ClientLifetime, DestroyingTheClientDuringAHungRequestCallsNothing)
{
    FakeService fake;
    fake.script("POST", "/api/device/token", Reply::hang());
    Deliveries deliveries;
    {
        ApiClient client;
        client.postJson(juce::URL(fake.baseUrl() + "/api/device/token"), juce::var(), deliveries.callback());
        ASSERT_TRUE(fake.waitForRequests(1, 30000));
    }
    // The destructor has already run at the end of the block above. Any message it left behind is
    // handled here and must not reach the callback.
    pumpPendingMessages();
    EXPECT_TRUE(deliveries.responses.empty());
}

TEST(ClientLifetime, LastOwnerHeldByACancelledCallbackIsReleasedOnTheMessageThread)
{
    FakeService fake;
    // The delay keeps the reply outstanding long enough for the cancel to come first.
    fake.script("GET", "/api/slow", Reply::json(200, "{}").delayed(300));
    TrackedClient tracked;
    // Empties the tracker's own pointer, since a copy left there would keep the client alive to
    // the end of the test.
    auto client = std::exchange(tracked.client, nullptr);

    bool called = false;
    // The callback owns the client that holds it, so the client can go only when the request lets
    // go of the callback. If a worker dropped it, the client would be destroyed on its own worker
    // thread.
    client->getJson(juce::URL(fake.baseUrl() + "/api/slow"), [client, &called](api::Response) { called = true; });
    ASSERT_TRUE(fake.waitForRequests(1, 30000));
    client->cancelAll();
    client.reset(); // the callback now holds the only owner

    ASSERT_TRUE(pumpMessagesUntil([&] { return tracked.deleted; }));
    EXPECT_TRUE(tracked.deletedOnMessageThread);
    EXPECT_FALSE(called);
}

TEST(ClientLifetime, LastOwnerHeldByADeliveredCallbackIsReleasedOnTheMessageThread)
{
    FakeService fake;
    TrackedClient tracked;
    auto client = std::exchange(tracked.client, nullptr);
    int status = -1;
    client->getJson(juce::URL(fake.baseUrl() + "/"), [client, &status](api::Response r) { status = r.status; });
    // From here the callback is the only owner, and the client has to live until the reply has
    // been delivered.
    client.reset();

    ASSERT_TRUE(pumpMessagesUntil([&] { return tracked.deleted; }));
    EXPECT_TRUE(tracked.deletedOnMessageThread);
    EXPECT_EQ(status, 200);
}

TEST(ClientLifetime, EveryRequestEndsInExactlyOneCallback)
{
    FakeService fake;
    fake.script("GET", "/api/flaky", Reply::dropConnection());
    ApiClient client;
    Deliveries deliveries;
    constexpr int count = 12;
    // Even numbers get a normal answer and odd ones a dropped connection, six of each, so failures
    // are counted along with successes.
    for (int i = 0; i < count; ++i)
        client.getJson(juce::URL(fake.baseUrl() + (i % 2 == 0 ? "/" : "/api/flaky")), deliveries.callback());
    ASSERT_TRUE(deliveries.waitFor(count));
    // The wait above ends at twelve; running the remaining messages would bring out a thirteenth
    // callback.
    pumpPendingMessages();
    EXPECT_EQ(deliveries.responses.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(deliveries.offMessageThread, 0);
}
} // namespace
} // namespace veltrane::testing
