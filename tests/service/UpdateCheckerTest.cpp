// The daily release check against the fake service, with a fixed clock and the settings file in a temporary folder.
#include "service/api/UpdateChecker.h"
#include "support/FakeService.h"
#include "support/FakeServiceModel.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

namespace veltrane::testing
{
namespace
{
using api::UpdateChecker;

// A fixed time in milliseconds, so the limits in the tables can be exact to one millisecond.
constexpr juce::int64 now = 1800000000000;
constexpr juce::int64 day = UpdateChecker::checkIntervalMs;

// Gives each test its own settings folder and fake service. Checkers are made inside the tests and
// go away before the fixture does, so the callback they hold may refer to it.
class UpdateCheck : public ::testing::Test
{
protected:
    FakeService fake;
    // Picks an unused name without creating anything; SetUp turns it into a folder. It must be
    // declared before file, which is built from it.
    juce::File folder = juce::File::createTempFile("update-check");
    juce::File file = folder.getChildFile("update-check.settings");
    // Collects what the checkers offer, in order. It is not emptied between table rows unless the
    // test does so.
    std::vector<UpdateChecker::Release> offered;

    void SetUp() override
    {
        ASSERT_TRUE(folder.createDirectory());
        setenv("VELTRANE_API", fake.baseUrl().c_str(), 1);
    }
    // Environment variables belong to the whole process, so leaving them set would change how
    // later tests behave.
    void TearDown() override
    {
        unsetenv("VELTRANE_API");
        unsetenv("VELTRANE_DISABLE_UPDATE_CHECK");
        folder.deleteRecursively();
    }

    // Builds a checker with the fixed clock, a delay of 1 ms and the shared settings file. Several
    // checkers made in one test therefore see each other's records, like separate instances of the
    // plug-in.
    std::unique_ptr<UpdateChecker> makeChecker()
    {
        UpdateChecker::Options options;
        options.nowMs = [] { return now; };
        options.checkDelayMs = 1;
        options.settingsFile = file;
        auto checker = std::make_unique<UpdateChecker>(options);
        checker->onReleaseAvailable = [this](const UpdateChecker::Release& r) { offered.push_back(r); };
        return checker;
    }

    // Adds to the file and leaves other keys as they are, so a test can call it several times to
    // build up a record.
    void writeSettings(const std::map<juce::String, juce::String>& values)
    {
        api::UpdateCheckSettings(file).access([&](juce::PropertiesFile& p) {
            for (const auto& [key, value] : values)
                p.setValue(key, value);
        });
    }

    juce::String setting(const juce::String& key)
    {
        juce::String value;
        api::UpdateCheckSettings(file).access([&](juce::PropertiesFile& p) { value = p.getValue(key, "<none>"); });
        return value;
    }

    // Attaches an editor and runs the delayed check to its end (its reply too, when it sent a request).
    void attachAndRunCheck(UpdateChecker& checker)
    {
        checker.editorAttached();
        // Holds once the check has run and no reply is outstanding; with no request sent, that is
        // 0 == 0. It expects a count of exactly 1, so it suits a checker that has not checked
        // before. A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(pumpMessagesUntil([&] {
            return checker.checksRun() == 1 && checker.repliesHandled() == checker.requestsSent();
        }));
        // Delivers messages that were queued while the last reply was being handled.
        pumpPendingMessages();
    }

    // Runs every message due before a moment well after the 1 ms check delay.
    static void runTimersDueSoon()
    {
        bool passed = false;
        // Waits 50 ms against a delay of 1 ms. This suits tests that expect no check at all and so
        // have no event to wait for.
        juce::Timer::callAfterDelay(50, [&] { passed = true; });
        ASSERT_TRUE(pumpMessagesUntil([&] { return passed; }));
    }
};

// Decides for various stored times whether a request goes out, and counts it both in the checker
// and at the fake.
TEST_F(UpdateCheck, DailyRuleTable)
{
    struct Case
    {
        const char* name;
        std::optional<juce::String> lastChecked;
        bool requested;
    };
    // A request is due once a full day has passed: an age of day - 1 sends nothing, an age of day
    // does. A time in the future is also due, so a clock that was set back cannot hold off the
    // check. Zero, negative, missing and unreadable values count as never checked.
    // "1799999999000ms" is read by its leading digits as one second ago, so nothing is sent.
    const std::vector<Case> cases {
        { "a day less one ms ago", juce::String(now - (day - 1)), false },
        { "just now", juce::String(now), false },
        { "exactly a day ago", juce::String(now - day), true },
        { "in the future", juce::String(now + 1000), true },
        { "zero", juce::String("0"), true },
        { "negative", juce::String("-5"), true },
        { "missing", std::nullopt, true },
        { "not a number", juce::String("yesterday"), true },
        { "leading digits", juce::String(juce::String(now - 1000) + "ms"), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        file.deleteFile();
        if (c.lastChecked)
            writeSettings({ { "lastCheckedAtMs", *c.lastChecked } });
        // The fake is shared by all rows, so requests of the previous row must not be counted
        // again.
        fake.clearLog();
        // A new checker for each row, because one checker runs its check once.
        auto checker = makeChecker();
        attachAndRunCheck(*checker);
        EXPECT_EQ(checker->requestsSent(), c.requested ? 1 : 0);
        EXPECT_EQ(fake.requestsTo("GET", "/api/release/latest").size(), c.requested ? 1u : 0u);
        if (c.requested)
        {
            EXPECT_EQ(setting("lastCheckedAtMs"), juce::String(now)); // the fake's answer was recorded
        }
    }
}

TEST_F(UpdateCheck, RequestNamesThisPlatformAndVersionWithoutAToken)
{
    auto checker = makeChecker();
    attachAndRunCheck(*checker);
    const auto requests = fake.requestsTo("GET", "/api/release/latest");
    ASSERT_EQ(requests.size(), 1u);
    // Compared as a whole, so the order of the parameters counts too. The version is a literal
    // that must match what the client reports about itself, and the reply table depends on the
    // same number.
    EXPECT_EQ(requests[0].query, "platform=linux&current=1.5.3");
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    EXPECT_TRUE(fake.violations().empty());
}

// Follows each kind of reply through to what is offered and what is written to the settings file.
TEST_F(UpdateCheck, ReplyTable)
{
    struct Case
    {
        const char* name;
        testing::Reply reply;
        const char* dismissed;
        bool shown;
        bool mandatory;
        const char* recordedVersion; // "<none>": the known-release keys are absent
        bool checkRecorded;
    };
    // Builds a release reply by plain joining without escaping, so the arguments may not contain
    // quotes or backslashes.
    const auto release = [](const char* version, const char* page, const char* minimum) {
        return Reply::json(200, std::string(R"({"version":")") + version + R"(","pageUrl":")" + page
                                    + R"(","minSupported":")" + minimum + R"("})");
    };
    const char* page = "https://veltrane.invalid/releases/1.6.0";
    // Versions are compared with the running 1.5.3. " 1.6.0 " is trimmed, a minimum of 1.5.4 makes
    // the release mandatory, and 1.5.3 does not. A dismissed "1.6" equals 1.6.0, which is recorded
    // but not offered. A usable answer without a newer version removes the old record. Replies
    // that cannot be used, among them a page that is not https, leave 1.4.0 in place and record no
    // check time.
    const std::vector<Case> cases {
        { "newer", release(" 1.6.0 ", page, "1.5.3"), "", true, false, "1.6.0", true },
        { "newer and mandatory", release("1.6.0", page, "1.5.4"), "", true, true, "1.6.0", true },
        { "minimum not a version", release("1.6.0", page, "1.x"), "", true, false, "1.6.0", true },
        { "same version", release("1.5.3", page, "1.0"), "", false, false, "<none>", true },
        { "not a version", release("1.6-beta", page, "1.0"), "", false, false, "<none>", true },
        { "dismissed already", release("1.6.0", page, "1.0"), "1.6", false, false, "1.6.0", true },
        { "newer than dismissed", release("1.7", page, "1.0"), "1.6", true, false, "1.7", true },
        { "plain http page", release("1.6.0", "http://veltrane.invalid/r", "1.0"), "", false, false, "1.4.0",
          false },
        { "no page", release("1.6.0", "", "1.0"), "", false, false, "1.4.0", false },
        { "server error", Reply::json(500, R"({"version":"1.6.0","pageUrl":"https://x.invalid"})"), "", false,
          false, "1.4.0", false },
        { "array", Reply::json(200, R"([{"version":"1.6.0"}])"), "", false, false, "1.4.0", false },
        { "not json", Reply::text(200, "1.6.0"), "", false, false, "1.4.0", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        file.deleteFile();
        // An older record that a usable answer replaces or removes, and a broken one leaves alone.
        writeSettings({ { "lastKnownVersion", "1.4.0" }, { "lastKnownPageUrl", "https://old.invalid" } });
        // Looks at the first character: an empty string means that the row has no dismissal, and
        // then the key is not written.
        if (*c.dismissed != 0)
            writeSettings({ { "dismissedVersion", c.dismissed } });
        // Replaces the reply of the previous row at the same path.
        fake.script("GET", "/api/release/latest", c.reply);
        offered.clear();

        auto checker = makeChecker();
        attachAndRunCheck(*checker);
        // Must stop a mismatch here, since offered[0] is read next.
        ASSERT_EQ(offered.size(), c.shown ? 1u : 0u);
        if (c.shown)
        {
            EXPECT_EQ(offered[0].mandatory, c.mandatory);
        }
        EXPECT_EQ(setting("lastKnownVersion"), juce::String(c.recordedVersion));
        EXPECT_EQ(setting("lastCheckedAtMs") != "<none>", c.checkRecorded);
    }
}

// An offer can come from the settings file alone, and each attached editor gets one, while the
// check itself runs once per checker.
TEST_F(UpdateCheck, KnownReleaseIsOfferedToEveryEditorWithOneCheckPerChecker)
{
    // Checked one second ago, so no request is due and the offer must come from this record.
    writeSettings({ { "lastCheckedAtMs", juce::String(now - 1000) },
                    { "lastKnownVersion", "1.7.0" },
                    { "lastKnownPageUrl", "https://veltrane.invalid/releases/1.7.0" },
                    { "lastKnownMandatory", "1" } });
    auto checker = makeChecker();
    attachAndRunCheck(*checker);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].version, "1.7.0");
    EXPECT_TRUE(offered[0].mandatory);
    EXPECT_EQ(checker->requestsSent(), 0); // another instance checked a moment ago

    checker->editorAttached(); // a second editor of the same processor
    // attachAndRunCheck would not wait here: checksRun() is already 1, so its condition would hold
    // at once.
    runTimersDueSoon();
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_EQ(checker->checksRun(), 1);
}

TEST_F(UpdateCheck, KnownReleaseThatIsDismissedOrNotHttpsIsNotOffered)
{
    // Each record has one reason not to be offered: 1.7 was dismissed and equals 1.7.0, the page
    // is plain http, or the version is the running 1.5.3.
    const std::vector<std::map<juce::String, juce::String>> files {
        { { "lastKnownVersion", "1.7.0" }, { "lastKnownPageUrl", "https://v.invalid" }, { "dismissedVersion", "1.7" } },
        { { "lastKnownVersion", "1.7.0" }, { "lastKnownPageUrl", "http://v.invalid" } },
        { { "lastKnownVersion", "1.5.3" }, { "lastKnownPageUrl", "https://v.invalid" } },
    };
    for (const auto& values : files)
    {
        file.deleteFile();
        writeSettings(values);
        // A check time of just now prevents a request, so no reply from the fake can replace the
        // record under test.
        writeSettings({ { "lastCheckedAtMs", juce::String(now) } });
        auto checker = makeChecker();
        attachAndRunCheck(*checker);
        EXPECT_TRUE(offered.empty()) << values.at("lastKnownPageUrl") << " " << values.at("lastKnownVersion");
    }
}

// Uses a known release and a fresh check time, so an offer depends on the variable and not on a
// reply.
TEST_F(UpdateCheck, DisablingVariableIsOneAfterTrimming)
{
    writeSettings({ { "lastKnownVersion", "1.7.0" },
                    { "lastKnownPageUrl", "https://v.invalid" },
                    { "lastCheckedAtMs", juce::String(now) } });
    // " 1 " is trimmed to "1" and disables the checker. "true" and "0" do not, so both still lead
    // to an offer.
    for (const auto* value : { " 1 ", "true", "0" })
    {
        SCOPED_TRACE(value);
        setenv("VELTRANE_DISABLE_UPDATE_CHECK", value, 1);
        offered.clear();
        auto checker = makeChecker();
        checker->editorAttached();
        // A disabled checker runs no check, so waiting for one would end in a timeout.
        runTimersDueSoon();
        const bool disabled = juce::String(value).trim() == "1";
        // Disabling also holds back the release already known from the file, not just the request.
        EXPECT_EQ(offered.empty(), disabled);
        EXPECT_EQ(checker->checksRun(), disabled ? 0 : 1);
    }
}

// The checker is destroyed while its delayed check is still pending, and the callback has to
// notice that when it comes due.
TEST_F(UpdateCheck, DestroyedCheckerIgnoresItsScheduledCheck)
{
    {
        auto checker = makeChecker();
        checker->editorAttached();
    }
    // Goes past the moment at which the check was due; without this the count below would prove
    // nothing.
    runTimersDueSoon();
    EXPECT_EQ(fake.requestCount(), 0u);
}

TEST_F(UpdateCheck, DismissalNeverLowersTheStoredVersion)
{
    // One object serves all rows while the file is deleted between them, so it must read the file
    // afresh and not keep values from an earlier row.
    const api::UpdateCheckSettings settings(file);
    struct Case
    {
        const char* stored;
        const char* dismissing;
        const char* result;
    };
    // The newer version wins: 1.8.0 stays when 1.7.0 is dismissed, and 1.8 replaces 1.7.0 in the
    // form it was given. "1.9-beta" is not a version that can be compared, so it does not replace
    // 1.8.0, but it is stored when there is nothing to compare it with.
    const Case cases[] = {
        { "", "1.7.0", "1.7.0" },
        { "1.8.0", "1.7.0", "1.8.0" },
        { "1.7.0", "1.8", "1.8" },
        { "1.8.0", "1.9-beta", "1.8.0" },
        { "", "1.9-beta", "1.9-beta" },
    };
    for (const auto& c : cases)
    {
        file.deleteFile();
        // An empty string stands for no stored dismissal, so the key stays absent.
        if (*c.stored != 0)
            writeSettings({ { "dismissedVersion", c.stored } });
        settings.dismissVersion(c.dismissing);
        EXPECT_EQ(settings.dismissedVersion(), juce::String(c.result)) << c.stored << " + " << c.dismissing;
    }
}
} // namespace
} // namespace veltrane::testing
