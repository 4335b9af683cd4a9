// The account-link dialog against the fake service: the state table as the link state reports it, the buttons, the
// one browser opening per attempt, the layout, and a dialog whose link state is taken over or destroyed.
#include "DialogTestSupport.h"

#include "dialogs/LinkAccountModal.h"
#include "dialogs/LinkAccountTexts.h"
#include "editor/Theme.h"
#include "editor/Utf8.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
namespace text = ui::linktext;
using testing::Reply;

// Each test starts with a dialog that is already asking the fake service for a code. The base
// class is built first, so the service address is set by then. dialog is the last member because
// makeDialog's callbacks write to browser, clipboard and linkedCalls; it is also destroyed first,
// before the base class drops the link state.
class LinkDialog : public testing::ServiceFixture
{
protected:
    // The dialog begins its attempt in its constructor. The hooks can still be set afterwards,
    // because the page opens only once the reply has come in through the message loop.
    std::unique_ptr<ui::LinkAccountModal> makeDialog()
    {
        auto made = std::make_unique<ui::LinkAccountModal>(auth);
        made->startProgram = browser.starter();
        made->copyText = [this](const juce::String& copied) { clipboard.add(copied); };
        made->onLinked = [this] { ++linkedCalls; };
        return made;
    }

    bool awaitState(ui::LinkAccountModal& target, auth::State state)
    {
        // Waits for what the dialog has taken in, not for auth.getState(), so that its labels and
        // buttons can be checked right after.
        return testing::pumpMessagesUntil([&] { return target.currentState == static_cast<int>(state); });
    }

    // The fake approves the code, and the next poll brings the account.
    void confirmInBrowser()
    {
        fake.model().approveLink();
        // Runs the poll now instead of waiting for its interval. The account arrives later through
        // the message loop, so callers still have to await the linked state.
        auth.timerCallback();
    }

    static void click(juce::Button& button)
    {
        button.triggerClick();
        testing::pumpPendingMessages();
    }

    static juce::String verificationAddress(testing::FakeService& service)
    {
        return juce::String(service.baseUrl()) + "/link?code=" + juce::String(service.model().userCode);
    }

    testing::StartedPrograms browser;
    juce::StringArray clipboard;
    int linkedCalls = 0;
    std::unique_ptr<ui::LinkAccountModal> dialog = makeDialog();
};

// Filled in by position, so the order of the fields is part of each expectation: the six buttons,
// then the instruction line.
struct Visible
{
    bool copyCode, openBrowser, copyUrl, cancel, retry, close, instruction;
};

void expectVisible(const ui::LinkAccountModal& d, const Visible& v, const char* where)
{
    EXPECT_EQ(d.copyCodeButton.isVisible(), v.copyCode) << where;
    EXPECT_EQ(d.openBrowserButton.isVisible(), v.openBrowser) << where;
    EXPECT_EQ(d.copyUrlButton.isVisible(), v.copyUrl) << where;
    EXPECT_EQ(d.cancelButton.isVisible(), v.cancel) << where;
    EXPECT_EQ(d.retryButton.isVisible(), v.retry) << where;
    EXPECT_EQ(d.closeButton.isVisible(), v.close) << where;
    EXPECT_EQ(d.instructionLabel.isVisible(), v.instruction) << where;
}

TEST_F(LinkDialog, WalksFromRequestingThroughWaitingToLinked)
{
    // Built: requesting at once, never the construction texts.
    EXPECT_EQ(dialog->currentState, 1);
    // No message has been pumped so far, so these checks see just what the constructor left.
    EXPECT_EQ(dialog->codeLabel.getText(), text::noCode);
    EXPECT_EQ(dialog->statusLabel.getText(), text::requesting);
    EXPECT_FALSE(dialog->copyCodeButton.isEnabled());
    EXPECT_FALSE(dialog->openBrowserButton.isVisible());
    EXPECT_TRUE(dialog->cancelButton.isVisible());
    EXPECT_TRUE(dialog->isTimerRunning());
    EXPECT_EQ(dialog->getTimerInterval(), 250);
    EXPECT_EQ(dialog->getWidth(), 480);
    EXPECT_EQ(dialog->getHeight(), 360);

    ASSERT_TRUE(awaitState(*dialog, auth::State::waitingForUser));
    EXPECT_EQ(dialog->codeLabel.getText(), juce::String(fake.model().userCode));
    EXPECT_EQ(dialog->codeLabel.findColour(juce::Label::textColourId), Theme::accent);
    EXPECT_EQ(dialog->statusLabel.getText(), text::waiting);
    // While waiting, the three code and link buttons, Cancel and the instruction show; Retry is
    // for the failed state and Close for the linked one.
    expectVisible(*dialog, { true, true, true, true, false, false, true }, "waiting");
    EXPECT_TRUE(dialog->copyCodeButton.isEnabled());
    ASSERT_EQ(browser.calls.size(), 1u); // the link page opens by itself, once
    EXPECT_EQ(browser.calls[0], juce::StringArray(juce::String("xdg-open"), verificationAddress(fake)));

    confirmInBrowser();
    ASSERT_TRUE(awaitState(*dialog, auth::State::linked));
    EXPECT_EQ(dialog->titleLabel.getText(), text::linkedHeading);
    EXPECT_TRUE(dialog->codeLabel.getText().isEmpty());
    EXPECT_EQ(dialog->statusLabel.getText(), text::linkedAs + juce::String(fake.model().account().email));
    EXPECT_EQ(dialog->statusLabel.findColour(juce::Label::textColourId), Theme::ok.withAlpha((juce::uint8) 0xeb));
    expectVisible(*dialog, { false, false, false, false, false, true, false }, "linked");
    EXPECT_TRUE(dialog->showCheckmark);
    // Linked is an end state, so there is nothing left to watch for and the timer stops.
    EXPECT_FALSE(dialog->isTimerRunning());
    EXPECT_EQ(linkedCalls, 1);
    EXPECT_EQ(browser.calls.size(), 1u);
}

TEST_F(LinkDialog, RefreshAfterLinkedOnlyChangesTheStatusAndLinkedCallsBackOnce)
{
    ASSERT_TRUE(awaitState(*dialog, auth::State::waitingForUser));
    confirmInBrowser();
    ASSERT_TRUE(awaitState(*dialog, auth::State::linked));
    auth.beginRefresh();
    // The dialog's timer has stopped by now, so it has to learn of the refresh from the link state
    // and not from its own tick.
    ASSERT_TRUE(awaitState(*dialog, auth::State::refreshing));
    EXPECT_EQ(dialog->statusLabel.getText(), text::refreshing);
    EXPECT_EQ(dialog->titleLabel.getText(), text::linkedHeading);
    expectVisible(*dialog, { false, false, false, false, false, true, false }, "refreshing");
    ASSERT_TRUE(awaitState(*dialog, auth::State::linked));
    EXPECT_EQ(dialog->statusLabel.getText(), text::linkedAs + juce::String(fake.model().account().email));
    // Coming back to linked from a refresh is not a new link, so onLinked must not run again.
    EXPECT_EQ(linkedCalls, 1);
}

TEST_F(LinkDialog, LinkedWithoutAnEmailSaysAllSet)
{
    auto account = fake.model().account();
    account.email.clear();
    fake.model().setAccount(account);
    ASSERT_TRUE(awaitState(*dialog, auth::State::waitingForUser));
    confirmInBrowser();
    ASSERT_TRUE(awaitState(*dialog, auth::State::linked));
    EXPECT_EQ(dialog->statusLabel.getText(), text::allSet);
}

struct FailureRow
{
    const char* name;
    Reply registerReply;
    const char* shown; // the start of the status line
};

class LinkDialogFailures : public LinkDialog, public ::testing::WithParamInterface<FailureRow>
{
};

TEST_P(LinkDialogFailures, FailureShowsTheMessageWithRetryAndCancel)
{
    // The fixture's dialog has already begun an attempt, so it goes first and a new one is built
    // once the failing reply is in place.
    dialog.reset();
    fake.script("POST", "/api/device/register", GetParam().registerReply);
    dialog = makeDialog();
    ASSERT_TRUE(awaitState(*dialog, auth::State::failed));
    EXPECT_EQ(dialog->titleLabel.getText(), text::failedHeading);
    // Only the start is compared, because the connection message goes on after the part given in
    // the row.
    EXPECT_TRUE(dialog->statusLabel.getText().startsWith(utf8(GetParam().shown))) << dialog->statusLabel.getText();
    EXPECT_EQ(dialog->statusLabel.findColour(juce::Label::textColourId), Theme::error.withAlpha((juce::uint8) 0xeb));
    expectVisible(*dialog, { false, false, false, true, true, false, false }, GetParam().name);
    EXPECT_FALSE(dialog->isTimerRunning());
    EXPECT_TRUE(browser.calls.empty());
}

// The rows cover three ways to fail: an error status whose own message is shown, a success status
// without a user code, and a connection that is dropped with no reply. The names become part of
// the test names, where only letters, digits and underscores may stand.
INSTANTIATE_TEST_SUITE_P(
    Rows, LinkDialogFailures,
    ::testing::Values(FailureRow { "service_error", Reply::json(503, R"({"error":"Linking is paused."})"),
                                   "Linking is paused." },
                      FailureRow { "no_codes", Reply::json(200, R"({"device_code":"d"})"),
                                   "Server returned an invalid link payload" },
                      FailureRow { "no_connection", Reply::dropConnection(), "Failed to open connection to " }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(LinkDialog, ExpiredCodeFailsAndRetryStartsAFreshAttemptThatOpensThePageAgain)
{
    ASSERT_TRUE(awaitState(*dialog, auth::State::waitingForUser));
    // The link state reads its time from now, so one millisecond past the lifetime is enough, and
    // the next poll notices it.
    now += auth::DeviceAuth::codeLifetimeMs + 1;
    auth.timerCallback();
    ASSERT_TRUE(awaitState(*dialog, auth::State::failed));
    EXPECT_EQ(dialog->statusLabel.getText(), "Link code expired");
    // Cleared on failure, otherwise the retry would count the page as opened already and leave the
    // browser alone.
    EXPECT_FALSE(dialog->browserOpened);

    click(dialog->retryButton);
    EXPECT_EQ(dialog->titleLabel.getText(), text::heading);
    EXPECT_TRUE(dialog->isTimerRunning());
    ASSERT_TRUE(awaitState(*dialog, auth::State::waitingForUser));
    EXPECT_EQ(fake.requestsTo("POST", "/api/device/register").size(), 2u);
    EXPECT_EQ(browser.calls.size(), 2u);
}

TEST_F(LinkDialog, CopyButtonsCopyTheCodeAndTheAddressWithoutItsQuery)
{
    ASSERT_TRUE(awaitState(*dialog, auth::State::waitingForUser));
    click(dialog->copyCodeButton);
    click(dialog->copyUrlButton);
    EXPECT_EQ(clipboard, juce::StringArray(juce::String(fake.model().userCode), juce::String(fake.baseUrl() + "/link")));
    click(dialog->openBrowserButton);
    ASSERT_EQ(browser.calls.size(), 2u);
    EXPECT_EQ(browser.calls[1][1], verificationAddress(fake)); // the whole address, query and all
}

TEST_F(LinkDialog, AddressTheOpenerRefusesIsShownButNeverOpened)
{
    const struct
    {
        // A script address, plain http on a foreign host and a local file each have to be turned
        // down, though the service itself sent them.
        const char* url;
    } rows[] = { { "javascript:alert(1)" }, { "http://elsewhere.example/link" }, { "file:///etc/passwd" } };
    for (const auto& row : rows)
    {
        dialog.reset();
        browser.calls.clear();
        clipboard.clear();
        fake.script("POST", "/api/device/register",
                    Reply::json(200, std::string(R"({"device_code":"d1","user_code":"CODE-1","verification_url":")")
                                         + row.url + "\"}"));
        dialog = makeDialog();
        ASSERT_TRUE(awaitState(*dialog, auth::State::waitingForUser)) << row.url;
        click(dialog->openBrowserButton);
        EXPECT_TRUE(browser.calls.empty()) << row.url;
        // The status line gives the reason for the refusal, while the code and the copy button
        // still work, so the user can go on by hand.
        EXPECT_EQ(dialog->statusLabel.getText(), checkExternalUrl(auth.getVerificationUrl().toString(true)));
        EXPECT_EQ(dialog->statusLabel.findColour(juce::Label::textColourId),
                  Theme::error.withAlpha((juce::uint8) 0xeb));
        EXPECT_EQ(dialog->codeLabel.getText(), "CODE-1");
        click(dialog->copyUrlButton);
        EXPECT_EQ(clipboard.size(), 1) << row.url;
    }
}

TEST_F(LinkDialog, CancelEndsTheAttemptBackToIdleOrToTheLinkedAccount)
{
    ASSERT_TRUE(awaitState(*dialog, auth::State::waitingForUser));
    click(dialog->cancelButton);
    EXPECT_EQ(auth.getState(), auth::State::idle);
    EXPECT_TRUE(auth.getUserCode().isEmpty());
    EXPECT_FALSE(auth.isTimerRunning());

    // With an account in place, the new attempt runs beside it, and cancelling falls back to
    // linked instead of idle.
    restoreAccount();
    auto second = makeDialog();
    ASSERT_TRUE(awaitState(*second, auth::State::waitingForUser));
    click(second->cancelButton);
    EXPECT_EQ(auth.getState(), auth::State::linked);
}

TEST_F(LinkDialog, EscapedDialogLeavesTheAttemptRunningAndTheAccountStillLinks)
{
    ASSERT_TRUE(awaitState(*dialog, auth::State::waitingForUser));
    // The attempt belongs to the link state and not to the dialog, so it survives; onLinked goes
    // with the dialog and is not called.
    dialog.reset(); // what dismissing its window does
    confirmInBrowser();
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return auth.getState() == auth::State::linked; }));
    testing::pumpPendingMessages();
    EXPECT_EQ(linkedCalls, 0);
}

TEST_F(LinkDialog, SecondDialogTakesTheLinkOverAndTheFirstGoesQuiet)
{
    ASSERT_TRUE(awaitState(*dialog, auth::State::waitingForUser));
    const auto firstCode = dialog->codeLabel.getText();
    auto second = makeDialog();
    EXPECT_FALSE(dialog->drivesLink());
    EXPECT_TRUE(second->drivesLink());
    // The takeover shows in drivesLink at once, but the timer is checked only after pending
    // messages have run.
    testing::pumpPendingMessages();
    EXPECT_FALSE(dialog->isTimerRunning());

    ASSERT_TRUE(awaitState(*second, auth::State::waitingForUser));
    confirmInBrowser();
    ASSERT_TRUE(awaitState(*second, auth::State::linked));
    // 2 is waitingForUser, the state it was in when the second dialog took over.
    EXPECT_EQ(dialog->currentState, 2); // the first saw none of it
    EXPECT_EQ(dialog->codeLabel.getText(), firstCode);

    // Its buttons no longer reach the link state.
    click(dialog->cancelButton);
    click(dialog->retryButton);
    click(dialog->copyCodeButton);
    EXPECT_EQ(auth.getState(), auth::State::linked);
    // One request for each dialog; a third would mean that the first one's Retry still started an
    // attempt. Both dialogs share linkedCalls, so the 1 comes from the second.
    EXPECT_EQ(fake.requestsTo("POST", "/api/device/register").size(), 2u);
    EXPECT_EQ(clipboard.size(), 0);
    EXPECT_EQ(linkedCalls, 1);
}

TEST_F(LinkDialog, DialogOutlivingItsLinkStateNeverTouchesItAgain)
{
    ASSERT_TRUE(awaitState(*dialog, auth::State::waitingForUser));
    // auth refers to the object destroyed here, so the rest of the test must use neither it nor
    // confirmInBrowser.
    link.reset(); // the plug-in is removed while the window stays open
    EXPECT_FALSE(dialog->drivesLink());
    for (auto* button : { &dialog->copyCodeButton, &dialog->copyUrlButton, &dialog->openBrowserButton,
                          &dialog->retryButton, &dialog->cancelButton })
        click(*button);
    testing::pumpMessagesFor(30);
    EXPECT_EQ(clipboard.size(), 0);
    EXPECT_EQ(browser.calls.size(), 1u);
    EXPECT_FALSE(dialog->isTimerRunning());
}

TEST_F(LinkDialog, InstructionNamesTheServiceHostsLinkPage)
{
    EXPECT_EQ(dialog->instructionLabel.getText(),
              "Go to 127.0.0.1:" + juce::String(fake.port()) + "/link and enter this code:");
    // Scheme and path are dropped, so /v1/ goes, while a port such as 8443 and the brackets of an
    // IPv6 address stay.
    const struct
    {
        const char* base;
        const char* page;
    } rows[] = { { "https://api.example.test", "api.example.test/link" },
                 { "https://api.example.test:8443/v1/", "api.example.test:8443/link" },
                 { "http://[::1]:8080", "[::1]:8080/link" } };
    for (const auto& row : rows)
    {
        setenv("VELTRANE_API", row.base, 1);
        EXPECT_EQ(ui::LinkAccountModal::linkPageAddress(), row.page) << row.base;
    }
    // The variable belongs to the whole process, so the fake's address is put back for what the
    // dialog still does.
    setenv("VELTRANE_API", fake.baseUrl().c_str(), 1);
}

TEST_F(LinkDialog, LaysOutItsFixedSize)
{
    // The side margin is 28, which leaves 480 - 56 = 424. The three middle buttons take 3 * 110 +
    // 2 * 12 = 354 and start at (480 - 354) / 2 = 63. Retry and Close share one place, as none of
    // the states checked here shows both.
    const struct
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
    } rows[] = {
        { &dialog->titleLabel, { 28, 24, 424, 34 } },    { &dialog->instructionLabel, { 28, 62, 424, 20 } },
        { &dialog->codeLabel, { 28, 100, 424, 64 } },    { &dialog->copyCodeButton, { 63, 178, 110, 30 } },
        { &dialog->openBrowserButton, { 185, 178, 110, 30 } }, { &dialog->copyUrlButton, { 307, 178, 110, 30 } },
        { &dialog->statusLabel, { 28, 228, 424, 22 } },  { &dialog->cancelButton, { 28, 298, 110, 38 } },
        { &dialog->retryButton, { 322, 298, 130, 38 } }, { &dialog->closeButton, { 322, 298, 130, 38 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.child->getBounds(), row.bounds) << row.child->getName();
}

TEST_F(LinkDialog, WaitingDotPulsesBesideTheStatusAndTheTickShowsWhenLinked)
{
    ASSERT_TRUE(awaitState(*dialog, auth::State::waitingForUser));
    const auto font = dialog->statusLabel.getFont();
    const float textWidth = font.getStringWidthFloat(dialog->statusLabel.getText());
    // The status text is centred on x 240, so the dot lies half the text's width and 14 px more to
    // the left. Its y of 239 is the middle of the label: 228 + 22 / 2.
    const int dotX = juce::roundToInt(240.0f - textWidth / 2.0f - 14.0f);
    const auto dotAt = [&](int frame) {
        // No messages run between setting the frame and taking the picture, so the timer cannot
        // move it on.
        dialog->pulseFrame = frame;
        const auto image = dialog->createComponentSnapshot(dialog->getLocalBounds(), true, 1.0f);
        return image.getPixelAt(dotX, 239);
    };
    // Frame 4 is the brightest point of the cycle, frame 12 the dimmest.
    const auto bright = dotAt(4);
    const auto dim = dotAt(12);
    EXPECT_GT(bright.getRed(), dim.getRed() + 60) << bright.toDisplayString(true) << " " << dim.toDisplayString(true);
    EXPECT_GT(bright.getRed(), bright.getBlue() + 60); // amber

    confirmInBrowser();
    ASSERT_TRUE(awaitState(*dialog, auth::State::linked));
    const auto image = dialog->createComponentSnapshot(dialog->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(testing::near(image.getPixelAt(240 - 4, 132 + 16 - 2), Theme::accent, 40)); // on the tick's stroke
    EXPECT_FALSE(testing::near(dotAt(4), Theme::accent, 60)); // no dot once linked
}
} // namespace
} // namespace veltrane
