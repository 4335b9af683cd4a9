// The credential store on the Secret Service: run on a private session bus with an unlocked keyring (see
// tests/support/run-with-keyring.sh), and with no session bus at all.
#include "service/auth/CredentialStore.h"
#include "service/auth/SecretServiceBackend.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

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
