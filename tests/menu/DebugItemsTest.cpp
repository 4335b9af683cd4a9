// The standalone program's debug items: the ping to the untrimmed base address on a client of its own, the
// credential store's round trip with the test key, and the installation id in "config.json".
#include "MenuTestSupport.h"

#include "editor/DebugApiPing.h"
#include "editor/DebugCredentialCheck.h"
#include "editor/InstallId.h"
#include "editor/SettingsMenu.h"
#include "editor/Utf8.h"
#include "service/api/ApiClient.h"
#include "service/api/AppFolders.h"
#include "support/ApiTestSupport.h"

namespace veltrane
{
namespace
{
class DebugItems : public testing::EditorFixture
{
protected:
    // Chooses the ping and waits for its message box.
    testing::ShownMessage ping()
    {
        const auto before = outside.messages.size();
        content->handleSettingsChoice(settingsitem::apiPing);
        EXPECT_TRUE(testing::pumpMessagesUntil([&] { return outside.messages.size() > before; }));
        return outside.messages.empty() ? testing::ShownMessage {} : outside.messages.back();
    }
};

TEST_F(DebugItems, PingShowsTheStatusOfTheBaseAddressItself)
{
    fake.script("GET", "/", testing::Reply::json(200, R"({"secret":"never shown"})"));
    const auto shown = ping();
    EXPECT_EQ(shown.title, "Debug: API ping");
    EXPECT_EQ(shown.icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ(shown.message, utf8("OK \xe2\x80\x94 status 200"));
    const auto sent = fake.requestsTo("GET", "/");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].hasHeader("Authorization"));
}

TEST_F(DebugItems, PingKeepsAPathAndTrailingSlashOfTheAddress)
{
    setenv("VELTRANE_API", (fake.baseUrl() + "/base/").c_str(), 1);
    fake.script("GET", "/base/", testing::Reply::json(204, ""));
    EXPECT_EQ(ping().message, utf8("OK \xe2\x80\x94 status 204"));
    EXPECT_EQ(fake.requestsTo("GET", "/base/").size(), 1u);
}

TEST_F(DebugItems, PingFailuresShowStatusAndError)
{
    fake.script("GET", "/", testing::Reply::text(404, "not here"));
    EXPECT_EQ(ping().message, "HTTP 404\nHTTP 404");

    fake.script("GET", "/", testing::Reply::json(503, R"({"error":"Down for maintenance"})"));
    EXPECT_EQ(ping().message, "HTTP 503\nDown for maintenance");

    const auto closed = "http://127.0.0.1:" + juce::String(testing::closedLoopbackPort());
    setenv("VELTRANE_API", closed.toRawUTF8(), 1);
    const auto failed = ping().message;
    EXPECT_TRUE(failed.startsWith("Network error:\n")) << failed;
    EXPECT_GT(failed.length(), juce::String("Network error:\n").length());
}

TEST(PingText, StatusesAndErrors)
{
    struct Case
    {
        int status;
        const char* error;
        const char* expected;
    };
    const Case cases[] = {
        { 200, "", "OK \xe2\x80\x94 status 200" },
        { 299, "", "OK \xe2\x80\x94 status 299" },
        { 0, "Failed to open connection to http://x", "Network error:\nFailed to open connection to http://x" },
        { 200, "body cut short", "HTTP 200\nbody cut short" },
        { 302, "HTTP 302", "HTTP 302\nHTTP 302" },
        { -1, "odd", "HTTP -1\nodd" },
    };
    for (const auto& c : cases)
    {
        api::Response r;
        r.status = c.status;
        r.error = c.error;
        r.body = "the body is never shown";
        EXPECT_EQ(debugping::describe(r), utf8(c.expected)) << c.status << " " << c.error;
    }
}

TEST_F(DebugItems, PingClientIsReleasedOnTheMessageThreadRightAfterItsReply)
{
    fake.script("GET", "/", testing::Reply::json(200, "{}"));
    bool handled = false;
    bool clientAliveInHandler = false;
    std::weak_ptr<api::ApiClient> client;
    client = debugping::send([&](const api::Response&) {
        handled = true;
        clientAliveInHandler = ! client.expired();
    });
    EXPECT_FALSE(client.expired());
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return handled; }));
    EXPECT_TRUE(clientAliveInHandler);
    // Gone as soon as the handler returned, in the same message: not later on one of its own workers.
    EXPECT_TRUE(client.expired());
}

TEST_F(DebugItems, PingReplyAfterTheEditorClosedIsDropped)
{
    fake.script("GET", "/", testing::Reply::json(200, "{}").delayed(100));
    content->handleSettingsChoice(settingsitem::apiPing);
    closeEditor();
    ASSERT_TRUE(fake.waitForRequests(1, 10000));
    testing::pumpMessagesFor(400);
    EXPECT_TRUE(outside.messages.empty());
}

// A store that refuses what the test names.
class RefusingStore : public auth::MemoryCredentialBackend
{
public:
    bool refuseWrite = false;
    bool refuseErase = false;
    juce::String replaceWith; // read gives this instead, when not empty

    bool write(const juce::String& t, const juce::String& v) override
    {
        return ! refuseWrite && MemoryCredentialBackend::write(t, v);
    }
    juce::String read(const juce::String& t) override
    {
        return replaceWith.isNotEmpty() ? replaceWith : MemoryCredentialBackend::read(t);
    }
    bool erase(const juce::String& t) override { return ! refuseErase && MemoryCredentialBackend::erase(t); }
};

TEST_F(DebugItems, KeychainRoundTripReportsEachStep)
{
    struct Case
    {
        const char* name;
        bool refuseWrite, refuseErase;
        const char* readInstead;
        juce::MessageBoxIconType icon;
        const char* expected;
    };
    const auto info = juce::MessageBoxIconType::InfoIcon;
    const auto warning = juce::MessageBoxIconType::WarningIcon;
    const Case cases[] = {
        { "all well", false, false, "", info, "PASS\nstore:  ok\nread:   \"hello\"  (match)\ndelete: ok" },
        { "store refused", true, false, "", warning, "FAIL\nstore:  FAIL\nread:   \"\"  (MISMATCH)\ndelete: ok" },
        { "other text", false, false, "hello ", warning,
          "FAIL\nstore:  ok\nread:   \"hello \"  (MISMATCH)\ndelete: ok" },
        { "delete refused", false, true, "", warning, "FAIL\nstore:  ok\nread:   \"hello\"  (match)\ndelete: FAIL" },
    };
    for (const auto& c : cases)
    {
        auto refusing = std::make_shared<RefusingStore>();
        refusing->refuseWrite = c.refuseWrite;
        refusing->refuseErase = c.refuseErase;
        refusing->replaceWith = c.readInstead;
        auth::setCredentialBackend(refusing);
        outside.messages.clear();
        content->handleSettingsChoice(settingsitem::credentialRoundTrip);
        ASSERT_EQ(outside.messages.size(), 1u) << c.name;
        EXPECT_EQ(outside.messages[0].title, "Debug: Keychain round-trip") << c.name;
        EXPECT_EQ(outside.messages[0].icon, c.icon) << c.name;
        EXPECT_EQ(outside.messages[0].message, c.expected) << c.name;
        if (! c.refuseErase)
        {
            EXPECT_FALSE(refusing->contains(auth::credentialTarget("veltrane_test"))) << c.name;
        }
    }
}

bool isLowerCaseVersion4Uuid(const juce::String& id)
{
    if (id.length() != 36 || id.toLowerCase() != id)
        return false;
    for (int i = 0; i < 36; ++i)
    {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (id[i] == '-') || (! dash && juce::CharacterFunctions::getHexDigitValue(id[i]) < 0))
            return false;
    }
    return id[14] == '4' && juce::String("89ab").containsChar(id[19]);
}

TEST(InstallIdFile, KeepsAStoredIdElseWritesANewOne)
{
    struct Case
    {
        const char* name;
        const char* content; // nullptr: no file
        const char* keptId;  // nullptr: a new id is written
    };
    const Case cases[] = {
        { "no file", nullptr, nullptr },
        { "a stored id", R"({"install_id":"abc-123","other":true})", "abc-123" },
        { "an empty id", R"({"install_id":"","schema_version":1})", nullptr },
        { "other keys only", R"({"theme":"dark"})", nullptr },
        { "not JSON", "install_id=abc", nullptr },
        { "a list", R"(["abc"])", nullptr },
        { "an object as the id", R"({"install_id":{"x":1}})", nullptr },
    };
    const auto folder = juce::File::createTempFile("installid");
    for (const auto& c : cases)
    {
        folder.deleteRecursively();
        const auto file = folder.getChildFile("nested").getChildFile("config.json");
        if (c.content != nullptr)
        {
            ASSERT_TRUE(file.getParentDirectory().createDirectory());
            ASSERT_TRUE(file.replaceWithText(c.content));
        }
        const auto id = installid::readOrCreate(file);
        if (c.keptId != nullptr)
        {
            EXPECT_EQ(id, c.keptId) << c.name;
            EXPECT_EQ(file.loadFileAsString(), c.content) << c.name << ": the file is left alone";
            continue;
        }
        EXPECT_TRUE(isLowerCaseVersion4Uuid(id)) << c.name << ": " << id;
        // Replaced whole, in this order.
        EXPECT_EQ(juce::JSON::toString(juce::JSON::parse(file), true),
                  "{\"install_id\": \"" + id + "\", \"schema_version\": 1}")
            << c.name;
        EXPECT_EQ(installid::readOrCreate(file), id) << c.name << ": read back";
    }
    // A directory of that name is no file: a new id, not written.
    folder.deleteRecursively();
    const auto directory = folder.getChildFile("config.json");
    ASSERT_TRUE(directory.createDirectory());
    EXPECT_TRUE(isLowerCaseVersion4Uuid(installid::readOrCreate(directory)));
    EXPECT_TRUE(directory.isDirectory());
    folder.deleteRecursively();
}

TEST_F(DebugItems, InstallIdIsMadeOnceAndShownUnchangedForTheProcess)
{
    const auto file = appDataFolder().getChildFile("config.json");
    ASSERT_TRUE(file.replaceWithText(R"({"install_id":"first-id"})"));
    content->handleSettingsChoice(settingsitem::installId);
    ASSERT_TRUE(file.replaceWithText(R"({"install_id":"second-id"})"));
    content->handleSettingsChoice(settingsitem::installId);
    ASSERT_EQ(outside.messages.size(), 2u);
    EXPECT_EQ(outside.messages[0].title, "Debug: InstallId");
    EXPECT_EQ(outside.messages[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ(outside.messages[0].message, "first-id");
    EXPECT_EQ(outside.messages[1].message, "first-id");
}
} // namespace
} // namespace veltrane
