// The fake's own model of the service, driven through the client as the plug-in drives it.
#include "support/ApiTestSupport.h"

#include "service/api/ServiceAddress.h"
#include "support/FakeService.h"
#include "support/FakeServiceModel.h"

#include <gtest/gtest.h>

namespace veltrane::testing
{
namespace
{
using api::ApiClient;

// Each test gets a new fake and client, so tokens, scripts and logs do not carry over. The helpers
// wait for the reply, which means one step of a scenario is finished before the next one starts.
class FakeModel : public ::testing::Test
{
protected:
    // Declared before the client and therefore destroyed after it, so the server is still there
    // while the client shuts down.
    FakeService fake;
    ApiClient client;

    juce::URL url(const juce::String& path) const { return juce::URL(juce::String(fake.baseUrl()) + path); }

    api::Response post(const juce::String& path, const juce::var& body, ApiClient::Bearer bearer = {})
    {
        return awaitResponse([&](ApiClient::Callback cb) { client.postJson(url(path), body, cb, bearer); });
    }
    // Takes a whole address instead of a path, so a test can add query parameters or follow an
    // address that came in a reply.
    api::Response get(const juce::URL& address, ApiClient::Bearer bearer = {})
    {
        return awaitResponse([&](ApiClient::Callback cb) { client.getJson(address, cb, bearer); });
    }
};

// Walks through linking in the order the model requires: register, ask for tokens too early, open
// the page, ask again, poll, refresh, poll with the new token.
TEST_F(FakeModel, DeviceLinkPendsUntilTheLinkPageIsOpenedThenRefreshRotatesTokens)
{
    const auto code = post("/api/device/register", jsonObject({ { "device_name", "box — Veltrane" } }));
    ASSERT_TRUE(code.succeeded()) << code.error;
    const auto deviceCode = code.json["device_code"].toString();
    const auto verification = code.json["verification_url"].toString();

    // Not approved yet, so the answer is 202 and carries no tokens.
    EXPECT_EQ(post("/api/device/token", jsonObject({ { "device_code", deviceCode } })).status, 202);
    EXPECT_EQ(get(juce::URL(verification)).status, 200); // the user's browser
    // The same request as before. Opening the page in between is what turns 202 into 200.
    const auto tokens = post("/api/device/token", jsonObject({ { "device_code", deviceCode } }));
    ASSERT_EQ(tokens.status, 200);
    EXPECT_EQ(tokens.json["user"]["email"].toString(), "player@example.test");
    const auto access = tokens.json["access_token"].toString();

    const auto poll = url("/api/device/poll").withParameter("device_id", tokens.json["device_id"].toString());
    EXPECT_EQ(get(poll, access).json["status"].toString(), "none");
    EXPECT_EQ(get(poll, juce::String("wrong")).status, 401);

    // Refreshing replaces both tokens. The old access token then gets 401 on a poll, and using the
    // old refresh token a second time gets 401 as well.
    const auto refreshed = post("/api/device/refresh", jsonObject({ { "refresh_token", tokens.json["refresh_token"] } }));
    ASSERT_EQ(refreshed.status, 200);
    EXPECT_NE(refreshed.json["access_token"].toString(), access);
    EXPECT_EQ(get(poll, access).status, 401);
    EXPECT_EQ(post("/api/device/refresh", jsonObject({ { "refresh_token", tokens.json["refresh_token"] } })).status,
              401);

    // Queued after the earlier poll that answered "none", so the change to "delivered" comes from
    // this preset.
    fake.model().queuePreset(R"({"id":"p1","preset_json":{"schema_version":1}})");
    const auto delivered = get(poll, refreshed.json["access_token"].toString());
    EXPECT_EQ(delivered.json["status"].toString(), "delivered");
    EXPECT_EQ(delivered.json["preset"]["id"].toString(), "p1");
    EXPECT_TRUE(fake.violations().empty());
}

// Creates a take, tries to complete it too early, then uploads, commits and completes. The role
// body is shared by the upload-url and commit steps, so both speak of the same file.
TEST_F(FakeModel, TakeUploadStepsEndInACompletedTake)
{
    const juce::String token = "access-1";
    // With a single required role, one upload is enough to complete the take.
    fake.model().requireRoles({ "dry" });
    ASSERT_TRUE(post("/api/content/takes", jsonObject({ { "take_id", "take-9" }, { "title", juce::var() } }), token)
                    .succeeded());
    const auto roleBody = jsonObject({ { "role", "dry" }, { "content_type", "audio/wav" } });
    // Completing before the upload names the role that is still missing.
    EXPECT_EQ(post("/api/content/takes/take-9/complete", jsonObject({}), token).json["missing_roles"][0].toString(),
              "dry");

    // The upload address is taken from the reply and used as it stands. The PUT below gives no
    // account token, unlike the calls around it.
    const auto uploadUrl = post("/api/content/takes/take-9/files/upload-url", roleBody, token).json["upload_url"];
    juce::TemporaryFile stem(".wav");
    stem.getFile().replaceWithText("RIFF stem");
    const auto put = awaitResponse([&](ApiClient::Callback cb) {
        client.putFile(juce::URL(uploadUrl.toString()), stem.getFile(), "audio/wav", cb);
    });
    ASSERT_TRUE(put.succeeded()) << put.error;
    EXPECT_TRUE(post("/api/content/takes/take-9/files/commit", roleBody, token).succeeded());
    EXPECT_TRUE(post("/api/content/takes/take-9/complete", jsonObject({}), token).succeeded());

    const auto take = fake.model().take("take-9");
    // Must come before the optional is dereferenced.
    ASSERT_TRUE(take.has_value());
    EXPECT_TRUE(take->completed);
    EXPECT_EQ(take->files.at("dry"), "RIFF stem");
    EXPECT_TRUE(fake.violations().empty());
}

// The replies are ignored here; what counts is that the fake notes each misplaced token. Two
// requests give two entries, in the order they were sent.
TEST_F(FakeModel, RecordsATokenSentWhereNoneBelongs)
{
    post("/api/device/register", jsonObject({ { "device_name", "box" } }), juce::String("access-1"));
    get(url("/api/release/latest").withParameter("platform", "linux").withParameter("current", "1.5.3"),
        juce::String("access-1"));
    const auto problems = fake.violations();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "Authorization header sent to POST /api/device/register");
    EXPECT_EQ(problems[1], "Authorization header sent to GET /api/release/latest");
}

TEST_F(FakeModel, ScriptsOverrideTheModelAndSequencesRepeatTheirLastReply)
{
    // The first request gets 202, the second 500, and the third repeats the 500 because the
    // sequence has run out.
    fake.scriptSequence("POST", "/api/device/token",
                        { Reply::json(202, "{}"), Reply::json(500, R"({"error":"boom"})") });
    const auto body = jsonObject({ { "device_code", "device-code-1" } });
    EXPECT_EQ(post("/api/device/token", body).status, 202);
    EXPECT_EQ(post("/api/device/token", body).error, "boom");
    EXPECT_EQ(post("/api/device/token", body).error, "boom");
    // Removes the scripts but not the log, so the last count is three scripted requests plus the
    // one the model answers, 4 in all.
    fake.clearScripts();
    EXPECT_EQ(post("/api/device/token", body).status, 202); // the model again: not approved yet
    EXPECT_EQ(fake.requestsTo("POST", "/api/device/token").size(), 4u);
}
} // namespace
} // namespace veltrane::testing
