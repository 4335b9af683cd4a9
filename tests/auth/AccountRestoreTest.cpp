// The processor takes the stored account at construction (outside headless mode) without asking the service, and
// its link and client go down in an order that leaves late replies nothing to touch.
#include "DeviceAuthFixture.h"

#include "engine/VeltraneAudioProcessor.h"

namespace veltrane::testing
{
namespace
{
using auth::State;

// Counts the reads that reach the store.
class CountingStore : public auth::MemoryCredentialBackend
{
public:
    // Only counts and passes the call on, so entries behave just as in the memory store.
    juce::String read(const juce::String& target) override
    {
        ++reads;
        return MemoryCredentialBackend::read(target);
    }
    int reads = 0;
};

class AccountRestore : public DeviceAuthFixture
{
protected:
    // The counting store is installed after the base set-up, so it is the one in force. The
    // headless variable has to go before a test constructs its processor, because that is when it
    // matters.
    void SetUp() override
    {
        DeviceAuthFixture::SetUp();
        auth::setCredentialBackend(counting);
        unsetenv("VELTRANE_HEADLESS");
    }
    // The environment belongs to the whole process, so headless mode is switched back on for the
    // tests that follow.
    void TearDown() override
    {
        setenv("VELTRANE_HEADLESS", "1", 1);
        DeviceAuthFixture::TearDown();
    }

    std::shared_ptr<CountingStore> counting = std::make_shared<CountingStore>();
};

TEST_F(AccountRestore, TheProcessorTakesACompleteStoredAccount)
{
    struct Case
    {
        const char* name;
        auth::StoredAccount stored;
        State state;
    };
    // The cases separate what a link needs from what it can do without: a missing refresh token
    // leaves the state idle, while a missing e-mail or an expiry that is no number still gives a
    // linked account.
    const Case cases[] = {
        { "all seven", { "a", "r", "p@example.test", "1700000000123", "gold", "d", "1" }, State::linked },
        { "no e-mail", { "a", "r", "", "1700000000123", "", "", "" }, State::linked },
        { "expiry no number", { "a", "r", "p@example.test", "later", "", "", "" }, State::linked },
        { "no refresh token", { "a", "", "p@example.test", "1700000000123", "", "", "" }, State::idle },
        { "nothing stored", {}, State::idle },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Wiping every key keeps an entry from the previous case from completing an account that
        // is meant to be incomplete.
        for (const auto* key : auth::accountKey::all)
            auth::removeCredential(key);
        storeAccount(c.stored);
        // Reset after storing and just before construction, so the count covers the processor's
        // own reads: one per key, even when the account turns out incomplete or absent.
        counting->reads = 0;

        VeltraneAudioProcessor processor;
        EXPECT_EQ(counting->reads, static_cast<int>(auth::accountKey::all.size()));
        EXPECT_EQ(processor.deviceAuth.getState(), c.state);
        if (c.state == State::linked)
        {
            EXPECT_EQ(processor.deviceAuth.getAccessToken(), c.stored.accessToken);
            EXPECT_EQ(processor.deviceAuth.getLinkedEmail(), c.stored.linkedEmail);
            EXPECT_EQ(processor.deviceAuth.getAccessExpiresAtMs(),
                      auth::parseStoredMilliseconds(c.stored.accessExpiresAtMs));
            EXPECT_EQ(processor.deviceAuth.hasArtistSeat(), c.stored.artistSeat == "1");
        }
    }
    // Gives anything the constructors may have posted a chance to run before the requests are
    // counted.
    pumpPendingMessages();
    EXPECT_EQ(fake.requestCount(), 0u) << "a restore asks the service nothing";
}

TEST_F(AccountRestore, HeadlessModeReadsNoCredential)
{
    storeAccount({ "a", "r", "p@example.test", "1700000000123", "", "", "" });
    struct Case
    {
        const char* value;
        bool headless;
    };
    // Only 1 means headless, with spaces around it ignored. An empty value, 0 or any other word
    // counts as not headless, so being set is not enough.
    for (const auto& c : { Case { "1", true }, Case { " 1 ", true }, Case { "0", false }, Case { "yes", false },
                           Case { "", false } })
    {
        SCOPED_TRACE(std::string("VELTRANE_HEADLESS=\"") + c.value + "\"");
        setenv("VELTRANE_HEADLESS", c.value, 1);
        counting->reads = 0;
        VeltraneAudioProcessor processor;
        // Headless mode must not touch the store at all; reading the entries and then ignoring
        // them would fail here.
        EXPECT_EQ(counting->reads == 0, c.headless);
        EXPECT_EQ(processor.deviceAuth.getState(), c.headless ? State::idle : State::linked);
    }
}

// A refresh still out when the processor goes: the link is gone before the client stops, and the client's
// shutdown (or the reply, whichever comes first) finds nothing alive to call.
TEST_F(AccountRestore, AProcessorDestroyedWithARefreshOutLeavesTheReplyNothingToTouch)
{
    storeAccount(storedFakeAccount());
    // The delay of 100 ms keeps the reply out while the processor is destroyed at the end of the
    // block below.
    fake.script("POST", "/api/device/refresh", Reply::json(200, R"({"access_token":"late"})").delayed(100));
    {
        VeltraneAudioProcessor processor;
        ASSERT_EQ(processor.deviceAuth.getState(), State::linked);
        processor.deviceAuth.beginRefresh();
        // The request must have reached the service before the block ends, otherwise the processor
        // could go with nothing out and the test would prove nothing.
        ASSERT_TRUE(fake.waitForRequests(1, 30000));
    }
    // The condition is never true, so messages are pumped for the full 300 ms, well past the
    // reply's 100 ms delay.
    pumpMessagesUntil([] { return false; }, 300);
    EXPECT_EQ(accountEntries(*counting).at("access_token"), storedFakeAccount().accessToken)
        << "the late reply stored nothing";
}
} // namespace
} // namespace veltrane::testing
