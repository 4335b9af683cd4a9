// The credential store on the Secret Service: run on a private session bus with an unlocked keyring (see
// tests/support/run-with-keyring.sh), on such a bus with a service that never answers, and with no bus at all.
#include "service/auth/CredentialStore.h"
#include "service/auth/SecretServiceBackend.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <atomic>
#include <cstdlib>

namespace veltrane::auth
{
namespace
{
class SecretServiceStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SecretServiceBackend::sessionBusAvailable()) << "run this suite through run-with-keyring.sh";
        previous = setCredentialBackend(std::make_shared<SecretServiceBackend>());
    }
    void TearDown() override { setCredentialBackend(previous); }

    std::shared_ptr<CredentialBackend> previous;
};

// What the desktop's own tool sees of an entry: the exit code and output of `secret-tool <verb> target <name>`.
juce::String secretTool(const juce::String& verb, const juce::String& target, int& exitCode)
{
    juce::ChildProcess tool;
    if (!tool.start(juce::StringArray { "secret-tool", verb, "target", target }))
    {
        exitCode = -1;
        return {};
    }
    const auto output = tool.readAllProcessOutput();
    // The exit code reads 0 while the process is still winding down, so wait for it first.
    exitCode = tool.waitForProcessToFinish(30000) ? static_cast<int>(tool.getExitCode()) : -1;
    return output;
}

TEST_F(SecretServiceStore, EntriesAreItemsOfTheDefaultCollectionNamedByTheirTarget)
{
    ASSERT_TRUE(storeCredential("access_token", "tok-123"));

    int exitCode = 0;
    EXPECT_EQ(secretTool("lookup", "com.zorqlabs.Veltrane:access_token", exitCode), "tok-123");
    EXPECT_EQ(exitCode, 0);

    // Storing again replaces the item instead of adding a second one; the label is the full target name.
    ASSERT_TRUE(storeCredential("access_token", "tok-456"));
    const auto found = secretTool("search", "com.zorqlabs.Veltrane:access_token", exitCode);
    EXPECT_GE(juce::StringArray::fromLines(found).indexOf("label = com.zorqlabs.Veltrane:access_token"), 0) << found;
    EXPECT_TRUE(found.contains("secret = tok-456")) << found;
    EXPECT_EQ(found.indexOf("[/"), found.lastIndexOf("[/")) << "one item only:\n" << found;
    EXPECT_EQ(loadCredential("access_token"), "tok-456");

    ASSERT_TRUE(removeCredential("access_token"));
    EXPECT_EQ(secretTool("lookup", "com.zorqlabs.Veltrane:access_token", exitCode), "");
    EXPECT_EQ(exitCode, 1) << "secret-tool finds nothing";
}

TEST_F(SecretServiceStore, BindingRules)
{
    const juce::String longest = juce::String::repeatedString("a", maxCredentialBytes);
    // Two bytes per letter in UTF-8: 1280 of them reach the limit exactly, one more passes it.
    const juce::String longestWide = juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), 1280);

    EXPECT_EQ(loadCredential("never_stored"), "");
    EXPECT_TRUE(removeCredential("never_stored"));
    EXPECT_TRUE(removeCredential("never_stored"));

    struct Case
    {
        const char* name;
        juce::String value;
    };
    const Case roundTrips[] = {
        { "ascii", "plain-token.value_1" },
        { "accented e-mail", juce::String::fromUTF8("ren\xc3\xa9\x65@exampl\xc3\xa9.test") },
        { "exactly the limit", longest },
        { "the limit in two-byte letters", longestWide },
        { "empty", "" },
    };
    for (const auto& c : roundTrips)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(storeCredential("veltrane_test", "something else first"));
        ASSERT_TRUE(storeCredential("veltrane_test", c.value));
        EXPECT_EQ(loadCredential("veltrane_test"), c.value);
    }

    // Past the limit nothing is written and the old value stays.
    ASSERT_TRUE(storeCredential("veltrane_test", "kept"));
    EXPECT_FALSE(storeCredential("veltrane_test", longest + "a"));
    EXPECT_FALSE(storeCredential("veltrane_test", longestWide + "a"));
    EXPECT_EQ(loadCredential("veltrane_test"), "kept");

    EXPECT_FALSE(storeCredential("", "value"));
    EXPECT_EQ(loadCredential(""), "");
    EXPECT_FALSE(removeCredential(""));

    EXPECT_TRUE(removeCredential("veltrane_test"));
    EXPECT_EQ(loadCredential("veltrane_test"), "");
}

// Owns the Secret Service's name on the session bus and swallows every call addressed to it, like a keyring stuck
// behind a prompt that nobody answers.
class StuckService
{
public:
    StuckService()
    {
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (address != nullptr)
            connection = g_dbus_connection_new_for_address_sync(
                address,
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                                  | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, &error);
        g_free(address);
        if (connection == nullptr)
        {
            g_clear_error(&error);
            return;
        }
        g_dbus_connection_add_filter(connection, &StuckService::swallowCalls, this, nullptr);
        // Flag 4: do not queue; reply 1: this connection is the primary owner now.
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.secrets", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
            nullptr, &error);
        if (reply != nullptr)
        {
            guint32 result = 0;
            g_variant_get(reply, "(u)", &result);
            owned = result == 1;
            g_variant_unref(reply);
        }
        g_clear_error(&error);
    }

    ~StuckService()
    {
        if (connection != nullptr)
        {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
    }

    StuckService(const StuckService&) = delete;
    StuckService& operator=(const StuckService&) = delete;

    bool owned = false;
    std::atomic<int> callsSwallowed { 0 };

private:
    static GDBusMessage* swallowCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer self)
    {
        if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
            return message;
        ++static_cast<StuckService*>(self)->callsSwallowed;
        g_object_unref(message);
        return nullptr;
    }

    GDBusConnection* connection = nullptr;
};

// A call that gets no answer is given up at its deadline, and the service is then left alone for a while, so a stuck
// keyring costs a host one short wait instead of one per entry.
TEST(StuckSecretService, IsGivenUpAtTheDeadlineAndThenLeftAlone)
{
    ASSERT_TRUE(SecretServiceBackend::sessionBusAvailable()) << "run this suite through run-with-keyring.sh";
    StuckService service;
    ASSERT_TRUE(service.owned);

    SecretServiceBackend backend(200);
    const auto target = credentialTarget("access_token");
    EXPECT_EQ(backend.read(target), "");
    const int asked = service.callsSwallowed.load();
    EXPECT_GE(asked, 1) << "the first call reached the service";

    EXPECT_FALSE(backend.write(target, "tok"));
    EXPECT_EQ(backend.read(target), "");
    EXPECT_FALSE(backend.erase(target));
    EXPECT_EQ(service.callsSwallowed.load(), asked) << "nothing more was sent while resting";
}

// Without a reachable bus every call fails at once: entries read as missing and nothing is kept anywhere else.
TEST(NoSessionBus, EveryCallFailsWithoutFallingBackToAnotherStore)
{
    const auto previous = setCredentialBackend(std::make_shared<SecretServiceBackend>());
    const juce::File runtimeDir = juce::File::createTempFile("no-bus");
    ASSERT_TRUE(runtimeDir.createDirectory());

    struct Case
    {
        const char* name;
        const char* busAddress; // nullptr: not set at all
    };
    const Case cases[] = {
        { "no address and no bus socket", nullptr },
        { "an address nobody listens on", "unix:path=/nonexistent/veltrane-test-bus" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.busAddress == nullptr)
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            setenv("DBUS_SESSION_BUS_ADDRESS", c.busAddress, 1);
        setenv("XDG_RUNTIME_DIR", runtimeDir.getFullPathName().toRawUTF8(), 1);
        EXPECT_EQ(SecretServiceBackend::sessionBusAvailable(), c.busAddress != nullptr);

        EXPECT_FALSE(storeCredential("access_token", "tok"));
        EXPECT_EQ(loadCredential("access_token"), "");
        EXPECT_FALSE(removeCredential("access_token"));
    }

    const juce::File home(juce::SystemStats::getEnvironmentVariable("HOME", {}));
    EXPECT_EQ(home.findChildFiles(juce::File::findFiles, true).size(), 0) << "nothing may be written in the clear";
    runtimeDir.deleteRecursively();
    setCredentialBackend(previous);
}
} // namespace
} // namespace veltrane::auth
