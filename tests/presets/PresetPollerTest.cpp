#include "PresetTestSupport.h"

#include "engine/VeltraneAudioProcessor.h"
#include "service/api/ApiClient.h"
#include "service/api/ServiceAddress.h"
#include "service/auth/DeviceAuth.h"
#include "service/auth/PresetFeedback.h"
#include "service/auth/PresetPoller.h"
#include "support/FakeService.h"
#include "support/FakeServiceModel.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace veltrane
{
namespace
{
using testing::FakeService;
using testing::Reply;

struct Toast
{
    juce::String title;
    juce::String message;
    auth::PresetFeedback::ToastKind kind;
};

// Stands in for the editor: records what the poller tells it.
struct FeedbackEditor : juce::AudioProcessorEditor, auth::PresetFeedback
{
    explicit FeedbackEditor(juce::AudioProcessor& p) : AudioProcessorEditor(p) {}
    void showPresetToast(const juce::String& title, const juce::String& message, ToastKind kind) override
    {
        toasts.push_back({ title, message, kind });
    }
    void showPresetName(const juce::String& name) override { names.add(name); }

    std::vector<Toast> toasts;
    juce::StringArray names;
};

struct EditorProcessor : VeltraneAudioProcessor
{
    juce::AudioProcessorEditor* createEditor() override { return new FeedbackEditor(*this); }
};

constexpr juce::int64 startTime = 1700000000000;

std::string delivered(const std::string& preset) { return R"({"status": "delivered", "preset": )" + preset + "}"; }

const std::string goodPreset = R"({"id": "p-7", "title": "  Glass Pad  ", "preset_json": {"schema_version": 1,
    "amp": {"model": "clean_fender", "gain": 0.9, "master": 0.2},
    "effects": {"delay": {"on": true, "time_ms": 250}}}})";

// The processor runs headless (the test main's setting), so it never starts a poller of its own. The test's poller
// works on that processor with a client and a device link of the test's, the link on the test's clock; each test
// drives the ticks by hand.
struct PresetPollerTest : ::testing::Test
{
    void SetUp() override
    {
        setenv("VELTRANE_API", fake.baseUrl().c_str(), 1);
        link(startTime + 3600000);
        processor.setSourcePresetId("earlier");
    }
    void TearDown() override
    {
        editor.reset();
        unsetenv("VELTRANE_API");
    }

    void link(juce::int64 expiry, const char* deviceId = "device-1")
    {
        auth::StoredAccount stored;
        stored.accessToken = "access-1";
        stored.refreshToken = "refresh-1";
        stored.linkedEmail = "player@example.test";
        stored.accessExpiresAtMs = juce::String(expiry);
        stored.deviceId = deviceId;
        deviceAuth.restoreAccount(stored);
    }

    void waitForLinkState(auth::State state)
    {
        ASSERT_TRUE(testing::pumpMessagesUntil([&] { return deviceAuth.getState() == state; }));
    }

    FeedbackEditor& openEditor()
    {
        editor.reset(processor.createEditorIfNeeded());
        return *static_cast<FeedbackEditor*>(editor.get());
    }

    // One tick by hand. When it sent a poll the timer stays stopped until the reply arms it again.
    void tick()
    {
        poller.start();
        poller.timerCallback();
        if (!poller.isTimerRunning())
        {
            ASSERT_TRUE(testing::pumpMessagesUntil([this] { return poller.isTimerRunning(); }));
        }
    }

    std::size_t polls() const { return fake.requestsTo("GET", "/api/device/poll").size(); }

    FakeService fake;
    EditorProcessor processor;
    juce::int64 clock = startTime;
    api::ApiClient client;
    auth::DeviceAuth deviceAuth { client, [this] { return clock; } };
    auth::PresetPoller poller { processor, client, deviceAuth };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

TEST_F(PresetPollerTest, FirstTickFollowsStartAndAsksForThisDevice)
{
    EXPECT_FALSE(poller.isTimerRunning()) << "not started by a headless processor";
    poller.start();
    EXPECT_EQ(poller.getTimerInterval(), auth::PresetPoller::firstTickMs);
    ASSERT_TRUE(testing::pumpMessagesUntil([this] { return polls() == 1 && poller.isTimerRunning(); }));

    const auto request = fake.requestsTo("GET", "/api/device/poll").front();
    EXPECT_EQ(request.queryParam("device_id"), "device-1");
    EXPECT_EQ(request.header("Authorization"), "Bearer access-1");
    EXPECT_EQ(poller.getTimerInterval(), auth::PresetPoller::intervalMs) << "the reply arms the next tick";
    EXPECT_TRUE(fake.violations().empty());
}

TEST_F(PresetPollerTest, DeliveredPresetIsAppliedThroughTheHostAndHeardInTheNextBlock)
{
    processor.prepareToPlay(48000.0, 64);
    auto& shown = openEditor();
    testing::HostNotices notices { processor };
    fake.model().queuePreset(goodPreset);
    tick();

    const std::set<std::string> named { "amp_model", "gain", "bass", "middle", "treble", "presence", "master",
                                        "fx_delay_on", "delay_time_ms" };
    EXPECT_EQ(notices.ids, named);
    EXPECT_EQ(processor.getSourcePresetId(), "p-7");
    ASSERT_EQ(shown.toasts.size(), 1u);
    EXPECT_EQ(shown.toasts[0].title, "Loaded from web");
    EXPECT_EQ(shown.toasts[0].message, "Glass Pad");
    EXPECT_EQ(shown.toasts[0].kind, auth::PresetFeedback::ToastKind::amber);
    EXPECT_EQ(shown.names, juce::StringArray { "Glass Pad" });

    juce::AudioBuffer<float> block(2, 64);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock(block, midi);
    const auto& amp = processor.toneEngine->getAmpSettings();
    EXPECT_FLOAT_EQ(amp.gain, 0.9f);
    EXPECT_FLOAT_EQ(amp.master, 0.2f);
    EXPECT_FLOAT_EQ(amp.bass, 0.5f);
    const auto& delay = processor.toneEngine->getEffectSettings().delay;
    EXPECT_TRUE(delay.on);
    EXPECT_NEAR(delay.timeMs, 250.0f, 1.0e-3f);

    tick();
    EXPECT_EQ(polls(), 2u);
    EXPECT_EQ(shown.toasts.size(), 1u) << "the service hands a preset out once";
}

// Replies that are not a delivered schema 1 preset change no parameter and keep the source preset id. Only a
// delivered document of another schema is told to the user.
TEST_F(PresetPollerTest, RepliesThatAreNotAPresetChangeNothing)
{
    struct Case
    {
        const char* name;
        Reply reply;
        bool failedToast;
    };
    const std::string hugeTitle(300 * 1024, 'x');
    const Case cases[] = {
        { "nothing waiting", Reply::json(200, R"({"status": "none"})"), false },
        { "status in other case", Reply::json(200, delivered(goodPreset).replace(12, 9, "Delivered")), false },
        { "status not text", Reply::json(200, R"({"status": 1, "preset": {}})"), false },
        { "preset not an object", Reply::json(200, R"({"status": "delivered", "preset": "p"})"), false },
        { "no preset", Reply::json(200, R"({"status": "delivered"})"), false },
        { "document as text",
          Reply::json(200, delivered(R"({"id": "x", "preset_json": "{\"schema_version\": 1}"})")), false },
        { "document missing", Reply::json(200, delivered(R"({"id": "x"})")), false },
        { "schema 2",
          Reply::json(200, delivered(R"({"id": "x", "preset_json": {"schema_version": 2, "amp": {}}})")), true },
        { "server error", Reply::json(500, delivered(goodPreset)), false },
        { "unauthorised", Reply::json(401, R"({"error": "token_expired"})"), false },
        { "not JSON", Reply::text(200, "delivered"), false },
        { "array", Reply::json(200, "[" + delivered(goodPreset) + "]"), false },
        { "huge body",
          Reply::json(200, delivered(R"({"id": "x", "title": ")" + hugeTitle
                                     + R"(", "preset_json": {"schema_version": 1, "amp": {}}})")),
          false },
        { "dropped connection", Reply::dropConnection(), false },
    };

    auto& shown = openEditor();
    const auto before = testing::snapshot(processor);
    for (const auto& c : cases)
    {
        fake.script("GET", "/api/device/poll", c.reply);
        shown.toasts.clear();
        tick();
        EXPECT_EQ(testing::snapshot(processor), before) << c.name;
        EXPECT_EQ(processor.getSourcePresetId(), "earlier") << c.name;
        EXPECT_EQ(poller.getTimerInterval(), auth::PresetPoller::intervalMs) << c.name;
        ASSERT_EQ(shown.toasts.size(), c.failedToast ? 1u : 0u) << c.name;
        if (c.failedToast)
        {
            EXPECT_EQ(shown.toasts[0].title, "Load failed");
            EXPECT_EQ(shown.toasts[0].message, "A preset arrived from the web but failed to apply.");
            EXPECT_EQ(shown.toasts[0].kind, auth::PresetFeedback::ToastKind::red);
            EXPECT_TRUE(shown.names.isEmpty());
        }
    }
    EXPECT_EQ(polls(), std::size(cases));
}

TEST_F(PresetPollerTest, WithoutAnEditorThePresetIsStillApplied)
{
    fake.model().queuePreset(goodPreset);
    tick();
    EXPECT_FLOAT_EQ(processor.parameters.getParameter("gain")->getValue(), 0.9f);
    EXPECT_EQ(processor.getSourcePresetId(), "p-7");
}

// A token is used while at least a minute of it is left; otherwise the tick refreshes it and asks nothing.
TEST_F(PresetPollerTest, TokenNearExpiryIsRefreshedInstead)
{
    struct Case
    {
        juce::int64 expiry;
        bool polls;
    };
    for (const auto& c : { Case { startTime + 60000, true }, Case { startTime + 59999, false }, Case { 0, false } })
    {
        fake.clearLog();
        link(c.expiry);
        tick();
        EXPECT_EQ(polls(), c.polls ? 1u : 0u) << c.expiry;
        if (!c.polls)
        {
            waitForLinkState(auth::State::linked);
            EXPECT_EQ(fake.requestsTo("POST", "/api/device/refresh").size(), 1u) << c.expiry;
            EXPECT_EQ(deviceAuth.getAccessToken(), juce::String(fake.model().account().accessToken));
        }
        EXPECT_EQ(poller.getTimerInterval(), auth::PresetPoller::intervalMs);
        fake.model().setAccount({}); // the next case links with the first tokens again
    }
}

// A refused poll is only waited out; once the token runs short, the refresh and then a poll with the new token
// bring the preset.
TEST_F(PresetPollerTest, UnauthorisedPollThenRefreshThenDelivery)
{
    fake.script("GET", "/api/device/poll", Reply::json(401, R"({"error": "token_expired"})"));
    tick();
    EXPECT_EQ(deviceAuth.getAccessToken(), "access-1");
    EXPECT_TRUE(fake.requestsTo("POST", "/api/device/refresh").empty());

    fake.clearScripts();
    fake.model().queuePreset(goodPreset);
    clock = startTime + 3600000 - 30000;
    tick();
    waitForLinkState(auth::State::linked);
    EXPECT_EQ(polls(), 1u);

    const juce::String renewed = deviceAuth.getAccessToken();
    EXPECT_NE(renewed, "access-1");
    tick(); // the refresh gave a new expiry
    ASSERT_EQ(polls(), 2u);
    EXPECT_EQ(fake.requestsTo("GET", "/api/device/poll").back().header("Authorization"),
              ("Bearer " + renewed).toStdString());
    EXPECT_EQ(processor.getSourcePresetId(), "p-7");
}

// Without an account for requests every tick empties the source preset id; with no device id, or while the token
// is being refreshed, the tick only waits.
TEST_F(PresetPollerTest, NoAccountMeansNoPoll)
{
    struct Case
    {
        const char* name;
        std::function<void(PresetPollerTest&)> reach;
        auth::State state;
        bool clearsSourcePreset;
    };
    const Case cases[] = {
        { "never linked", [](PresetPollerTest&) {}, auth::State::idle, true },
        { "refresh refused",
          [](PresetPollerTest& t) {
              t.link(startTime + 3600000);
              t.fake.script("POST", "/api/device/refresh", Reply::json(401, R"({"error": "invalid_refresh_token"})"));
              t.deviceAuth.beginRefresh();
              t.waitForLinkState(auth::State::failed);
          },
          auth::State::failed, true },
        { "waiting for the user",
          [](PresetPollerTest& t) {
              t.deviceAuth.beginLink({});
              t.waitForLinkState(auth::State::waitingForUser);
          },
          auth::State::waitingForUser, true },
        { "linked without a device id", [](PresetPollerTest& t) { t.link(startTime + 3600000, ""); },
          auth::State::linked, false },
        { "refreshing",
          [](PresetPollerTest& t) {
              t.link(startTime + 3600000);
              t.fake.script("POST", "/api/device/refresh", Reply::hang());
              t.deviceAuth.beginRefresh();
          },
          auth::State::refreshing, false },
    };
    for (const auto& c : cases)
    {
        // Each case on a link of its own.
        deviceAuth.unlink();
        deviceAuth.cancelLink();
        testing::pumpPendingMessages();
        c.reach(*this);
        ASSERT_EQ(deviceAuth.getState(), c.state) << c.name;
        fake.clearLog();
        processor.setSourcePresetId("earlier");

        tick();
        testing::pumpPendingMessages();
        EXPECT_EQ(polls(), 0u) << c.name;
        EXPECT_TRUE(fake.requestsTo("POST", "/api/device/refresh").empty()) << c.name;
        EXPECT_EQ(processor.getSourcePresetId(), c.clearsSourcePreset ? "" : "earlier") << c.name;
        EXPECT_EQ(poller.getTimerInterval(), auth::PresetPoller::intervalMs) << c.name;
        fake.releaseHangs();
        fake.clearScripts();
    }
}

// A reply that comes back after its poller is gone finds the poller's liveness flag cleared and applies nothing.
TEST_F(PresetPollerTest, ReplyAfterThePollerIsGoneDoesNothing)
{
    fake.model().queuePreset(goodPreset);
    const auto before = testing::snapshot(processor);
    {
        auth::PresetPoller shortLived { processor, client, deviceAuth };
        shortLived.start();
        shortLived.timerCallback();
        ASSERT_TRUE(fake.waitForRequests(1, 60000));
    }
    // A later request on the same client: once its answer is in, so is the poll's (which the fake sent first).
    bool later = false;
    fake.script("GET", "/later", Reply::json(200, "{}").delayed(100));
    client.getJson(apiUrl("/later"), [&](api::Response) { later = true; });
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return later; }));
    testing::pumpPendingMessages();
    EXPECT_EQ(testing::snapshot(processor), before);
    EXPECT_EQ(processor.getSourcePresetId(), "earlier");
}

// The processor starts its own poller at construction, linked or not, except in headless mode.
TEST(ProcessorPresetPoller, StartsUnlessHeadless)
{
    {
        VeltraneAudioProcessor headless;
        EXPECT_FALSE(headless.presetPoller.isStarted());
        EXPECT_FALSE(headless.presetPoller.isTimerRunning());
    }

    unsetenv("VELTRANE_HEADLESS");
    {
        VeltraneAudioProcessor processor;
        EXPECT_TRUE(processor.presetPoller.isStarted());
        EXPECT_EQ(processor.presetPoller.getTimerInterval(), auth::PresetPoller::firstTickMs);

        processor.setSourcePresetId("stale");
        ASSERT_TRUE(testing::pumpMessagesUntil(
            [&] { return processor.presetPoller.getTimerInterval() == auth::PresetPoller::intervalMs; }));
        EXPECT_EQ(processor.getSourcePresetId(), "") << "no account: the first tick forgets the web preset";
    }
    setenv("VELTRANE_HEADLESS", "1", 1);
}

TEST(PresetDisplayName, TitleElseSongAndArtist)
{
    struct Case
    {
        const char* preset;
        const char* name;
    };
    const Case cases[] = {
        { R"({"title": "  Glass Pad \n", "song": "Intro", "artist": "Band"})", "Glass Pad" },
        { R"({"title": "   ", "song": " Intro ", "artist": " Band "})", "Intro \xe2\x80\x94 Band" },
        { R"({"song": "Intro"})", "Intro" },
        { R"({"artist": "Band"})", "Saved tone" },
        { R"({"title": 5, "song": ["Intro"]})", "Saved tone" },
        { R"({})", "Saved tone" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(auth::presetDisplayName(testing::parseJson(c.preset)), juce::String::fromUTF8(c.name)) << c.preset;
}
} // namespace
} // namespace veltrane
