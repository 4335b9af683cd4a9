// The save-tone dialog against the fake service: the request it sends, every reply row, the token rule, the one
// automatic retry after a 401, stale replies and delayed steps, and the texts it strips before sending.
#include "DialogTestSupport.h"

#include "dialogs/SaveToneModal.h"
#include "dialogs/SaveToneRequest.h"
#include "dialogs/SaveToneTexts.h"
#include "editor/Utf8.h"
#include "engine/VeltraneAudioProcessor.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
namespace text = ui::savetonetext;
using testing::Reply;

// Scripted replies and request lookups both use this route, so a script and the check on it cannot
// drift apart.
constexpr const char* savePath = "/api/presets/custom";

// Puts a real dialog over the fake service. The dialog's delayed steps land in `held` and run only
// when a test calls `runAll`, so the 1100 ms close and the 1200 ms retry are checked without
// waiting for them.
class SaveTone : public testing::ServiceFixture
{
protected:
    SaveTone()
    {
        view.setBounds(0, 0, 1520, 800);
        // Added hidden: the dialog first shows when a test calls `openFor`.
        view.addChildComponent(dialog);
        dialog.setBounds(view.getLocalBounds());
        dialog.scheduleAfter = held.scheduler();
        dialog.onSaved = [this](const juce::String& title) { savedTitles.add(title); };
    }

    // The account must be restored before `openFor`. Opened without one, the dialog shows the link
    // hint, disables Save and drops the preset id.
    void openLinked(const juce::String& title = "Plexi Crunch (Custom)")
    {
        restoreAccount();
        dialog.openFor("preset-7", title);
    }

    // Replaces the title as typing would, with the change notification delivered.
    void typeTitle(const juce::String& title)
    {
        // JUCE posts the text change as a message instead of calling the listener at once, so the
        // status and the Save button are out of date until the queue has been pumped.
        dialog.nameEditor.setText(title, true);
        testing::pumpPendingMessages();
    }

    static void click(juce::Button& button)
    {
        // `triggerClick` only posts the click; the handler runs during the pump that follows.
        button.triggerClick();
        testing::pumpPendingMessages();
    }

    // Presses Save and waits for the reply to replace "Saving…".
    void saveAndAwaitReply()
    {
        // Any text other than "Saving…" ends the wait, so after a first 401 this returns at the
        // reconnecting line, with the save still under way. A failed ASSERT leaves only this
        // helper and the calling test carries on.
        click(dialog.saveButton);
        ASSERT_EQ(dialog.statusText, utf8(text::saving));
        ASSERT_TRUE(testing::pumpMessagesUntil([&] { return dialog.statusText != utf8(text::saving); }));
    }

    // Parses the newest save request, which after a retry is the second one. With nothing sent it
    // gives a void var, whose properties read as empty, so the caller's checks fail instead of
    // crashing.
    juce::var lastSaveBody() const
    {
        const auto sent = fake.requestsTo("POST", savePath);
        return sent.empty() ? juce::var() : juce::JSON::parse(juce::String::fromUTF8(sent.back().body.c_str()));
    }

    VeltraneAudioProcessor processor;
    juce::Component view;
    // Holds on to the processor's parameters, so it is declared after the processor and is
    // therefore destroyed before it.
    ui::SaveToneModal dialog { processor.parameters, client, auth };
    testing::HeldCalls held;
    juce::StringArray savedTitles;
};

TEST_F(SaveTone, SendsTheTitleDescriptionVisibilityAndToneDocumentWithTheToken)
{
    // The padding checks trimming: both the title and the headline must arrive without the outer
    // spaces, while the line break inside the description stays.
    openLinked("  Plexi Crunch (Custom)  ");
    dialog.descriptionEditor.setText("Verse rhythm\nwith the neck pickup", false);
    dialog.publicToggle.setToggleState(true, juce::dontSendNotification);
    saveAndAwaitReply();

    const auto sent = fake.requestsTo("POST", savePath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + fake.model().account().accessToken);
    const auto body = lastSaveBody();
    EXPECT_EQ(body["title"].toString(), "Plexi Crunch (Custom)");
    EXPECT_EQ(body["description"].toString(), "Verse rhythm\nwith the neck pickup");
    EXPECT_EQ(body["visibility"].toString(), "public");
    const auto metadata = body["preset"]["metadata"];
    EXPECT_EQ(metadata["headline"].toString(), "Plexi Crunch (Custom)");
    EXPECT_EQ(metadata["source_preset_id"].toString(), "preset-7");
    EXPECT_EQ((int) body["preset"]["schema_version"], 1);
    EXPECT_TRUE(body["preset"]["effects"].isObject());
}

TEST_F(SaveTone, EmptyDescriptionIsNullAndThePrivateSwitchSaysPrivate)
{
    openLinked();
    dialog.descriptionEditor.setText("   ", false);
    saveAndAwaitReply();
    const auto sent = fake.requestsTo("POST", savePath);
    ASSERT_EQ(sent.size(), 1u);
    // Searches the raw text because a parsed null and a missing property both read back as a void
    // var. The blank description is null at the top level but an empty string in the metadata's
    // explanation.
    EXPECT_NE(sent[0].body.find("\"description\": null"), std::string::npos) << sent[0].body;
    const auto body = lastSaveBody();
    EXPECT_EQ(body["visibility"].toString(), "private");
    EXPECT_EQ(body["preset"]["metadata"]["explanation"].toString(), "");
}

TEST_F(SaveTone, SuccessReportsTheTitleAndClosesAfterTheDelay)
{
    openLinked();
    saveAndAwaitReply();
    EXPECT_EQ(dialog.statusText, utf8(text::saved));
    EXPECT_FALSE(dialog.statusIsError);
    // Save stays disabled after a success, so a second press cannot send the same tone again
    // before the delayed close; editing the title enables it once more.
    EXPECT_FALSE(dialog.saveButton.isEnabled());
    EXPECT_EQ(savedTitles, juce::StringArray("Plexi Crunch (Custom)"));
    ASSERT_EQ(held.pending.size(), 1u);
    EXPECT_EQ(held.pending[0].first, 1100);
    // The close is only queued at this point, which leaves the success line on screen for the
    // delay.
    EXPECT_TRUE(dialog.isVisible());
    held.runAll();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SaveTone, TypingAfterSuccessClearsTheStatusButTheDialogStillCloses)
{
    openLinked();
    saveAndAwaitReply();
    typeTitle("Plexi Crunch 2");
    EXPECT_TRUE(dialog.statusText.isEmpty());
    EXPECT_TRUE(dialog.saveButton.isEnabled());
    // Typing does not cancel the queued close. Only closing the dialog makes that step stale, as
    // the reopening test further down shows.
    held.runAll();
    EXPECT_FALSE(dialog.isVisible());
}

// `name` becomes the suffix of the generated test's name, so it must be unique and hold only
// letters, digits and underscores. `expected` is a finished string because some rows show a fixed
// line and others the service's own words.
struct ReplyRow
{
    const char* name;
    Reply reply;
    juce::String expected;
};

class SaveToneReplies : public SaveTone, public ::testing::WithParamInterface<ReplyRow>
{
};

TEST_P(SaveToneReplies, FailedReplyShowsItsLineAndKeepsEverythingForAnotherTry)
{
    fake.script("POST", savePath, GetParam().reply);
    openLinked();
    // The description and the switch are moved off their opening values, so a failure path that
    // reset the form would be caught below.
    dialog.descriptionEditor.setText("kept", false);
    dialog.publicToggle.setToggleState(true, juce::dontSendNotification);
    saveAndAwaitReply();

    EXPECT_EQ(dialog.statusText, GetParam().expected);
    EXPECT_TRUE(dialog.statusIsError);
    EXPECT_FALSE(dialog.saving);
    EXPECT_TRUE(dialog.saveButton.isEnabled());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.nameEditor.getText(), "Plexi Crunch (Custom)");
    EXPECT_EQ(dialog.descriptionEditor.getText(), "kept");
    EXPECT_TRUE(dialog.publicToggle.getToggleState());
    EXPECT_TRUE(savedTitles.isEmpty());
    // A plain failure queues nothing: neither the delayed close of a success nor the automatic
    // retry of a 401.
    EXPECT_TRUE(held.pending.empty());
}

// Text in the reply's `error` is shown as it stands and beats the fixed line for the status: a 500
// with "Library is full." shows those words, a 502 with plain text shows the general failure line.
// `duplicate_title` is the exception and maps to a fixed line. An `error` that is an object counts
// as absent.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaveToneReplies,
    ::testing::Values(
        ReplyRow { "no_connection", Reply::dropConnection(), utf8(text::unreachable) },
        ReplyRow { "forbidden_with_error", Reply::json(403, R"({"error":"Tone saving is off for this plan."})"),
                   "Tone saving is off for this plan." },
        ReplyRow { "forbidden_plain", Reply::text(403, "Forbidden"), utf8(text::forbidden) },
        ReplyRow { "not_found_plain", Reply::json(404, "{}"), utf8(text::notSupported) },
        ReplyRow { "not_found_with_error", Reply::json(404, R"({"error":"not_found"})"), "not_found" },
        ReplyRow { "duplicate", Reply::json(409, R"({"error":"duplicate_title"})"), utf8(text::duplicate) },
        ReplyRow { "server_error_with_error", Reply::json(500, R"({"error":"Library is full."})"),
                   "Library is full." },
        ReplyRow { "server_error_plain", Reply::text(502, "Bad gateway"), utf8(text::failed) },
        ReplyRow { "error_not_text", Reply::json(400, R"({"error":{"code":7}})"), utf8(text::failed) }),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SaveTone, DuplicateTitleLeavesTheWholeTitleSelected)
{
    openLinked();
    saveAndAwaitReply();
    // Nothing is scripted here: the first save succeeds, and the fake itself then refuses the same
    // title the second time.
    held.runAll(); // the first save closes
    dialog.openFor({}, "Plexi Crunch (Custom)");
    // Opening already selects the whole title. Clearing the selection first means the final check
    // can pass only if the duplicate reply selected it again.
    dialog.nameEditor.setHighlightedRegion({ 0, 0 });
    saveAndAwaitReply();
    EXPECT_EQ(dialog.statusText, utf8(text::duplicate));
    EXPECT_EQ(dialog.nameEditor.getHighlightedRegion(), juce::Range<int>(0, dialog.nameEditor.getTotalNumChars()));
}

TEST_F(SaveTone, FirstUnauthorisedReplyRefreshesAndSendsAgainOnce)
{
    const auto staleToken = fake.model().account().accessToken;
    openLinked();
    // Changes the access token on the service side only, so the client's copy goes stale without
    // expiring. The refresh token is left alone, which lets the refresh succeed.
    fake.model().setAccount([&] {
        auto account = fake.model().account();
        account.accessToken = "access-rotated";
        return account;
    }());
    saveAndAwaitReply(); // the fake refuses the old token
    EXPECT_EQ(dialog.statusText, utf8(text::reconnecting));
    EXPECT_FALSE(dialog.statusIsError);
    // The save still counts as running between the two sends, so Save stays disabled and the user
    // cannot start another one meanwhile.
    EXPECT_TRUE(dialog.saving);
    EXPECT_FALSE(dialog.saveButton.isEnabled());
    ASSERT_TRUE(awaitRequests("POST", "/api/device/refresh", 1));
    // The refresh has to finish before the held retry is released, because the second send must
    // carry the new token.
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return auth.getState() == auth::State::linked; }));
    ASSERT_EQ(held.pending.size(), 1u);
    EXPECT_EQ(held.pending[0].first, 1200);

    held.runAll();
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return dialog.statusText == utf8(text::saved); }));
    const auto sent = fake.requestsTo("POST", savePath);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + staleToken);
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer " + auth.getAccessToken().toStdString());
}

TEST_F(SaveTone, SecondUnauthorisedReplyEndsInTheLinkHint)
{
    // The script answers 401 to both sends, even though the refresh between them succeeds. The
    // dialog must then give up: two saves, one refresh and nothing left queued, so a service that
    // keeps refusing cannot cause a loop.
    fake.script("POST", savePath, Reply::json(401, R"({"error":"unauthorized"})"));
    openLinked();
    saveAndAwaitReply();
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return auth.getState() == auth::State::linked; }));
    held.runAll();
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return dialog.statusText == utf8(text::linkHint); }));
    EXPECT_TRUE(dialog.statusIsError);
    EXPECT_FALSE(dialog.saving);
    EXPECT_TRUE(held.pending.empty());
    EXPECT_EQ(fake.requestsTo("POST", savePath).size(), 2u);
    EXPECT_EQ(fake.requestsTo("POST", "/api/device/refresh").size(), 1u);
}

struct TokenRow
{
    const char* name;
    juce::int64 lifetimeMs; // from now; 0 stands for no expiry at all
    // False means that pressing Save must start a refresh and send no save request.
    bool sends;
};

class SaveToneToken : public SaveTone, public ::testing::WithParamInterface<TokenRow>
{
};

TEST_P(SaveToneToken, TokenWithLessThanAMinuteLeftIsRenewedInsteadOfSent)
{
    const auto row = GetParam();
    const auto account = fake.model().account();
    // The expiry is passed as text in milliseconds, counted from the fixture's `now`; "0" marks a
    // token without a known expiry.
    auth.restoreAccount({ account.accessToken, account.refreshToken, account.email,
                          row.lifetimeMs == 0 ? juce::String("0") : juce::String(now + row.lifetimeMs), {}, {}, "1" });
    // Even an expired token restores as linked, so the refresh seen below is started by the Save
    // press and not by the restore.
    ASSERT_EQ(auth.getState(), auth::State::linked);
    dialog.openFor({}, "Clean");
    click(dialog.saveButton);
    if (row.sends)
    {
        EXPECT_EQ(dialog.statusText, utf8(text::saving));
        EXPECT_TRUE(awaitRequests("POST", savePath, 1));
        return;
    }
    EXPECT_EQ(dialog.statusText, utf8(text::reconnectFirst));
    EXPECT_TRUE(dialog.statusIsError);
    EXPECT_EQ(auth.getState(), auth::State::refreshing);
    EXPECT_TRUE(awaitRequests("POST", "/api/device/refresh", 1));
    // Gives a wrongly sent save time to reach the fake; checked at once, the empty list would
    // prove little.
    testing::pumpMessagesFor(50);
    EXPECT_TRUE(fake.requestsTo("POST", savePath).empty());
}

// The limit lies between two neighbouring rows: 59000 ms left renews, exactly 60000 ms still
// sends. An unknown expiry is treated like an expired one.
INSTANTIATE_TEST_SUITE_P(Rows, SaveToneToken,
                         ::testing::Values(TokenRow { "no_expiry", 0, false }, TokenRow { "expired", -1000, false },
                                           TokenRow { "fifty_nine_seconds", 59000, false },
                                           TokenRow { "sixty_seconds", 60000, true },
                                           TokenRow { "an_hour", 3600000, true }),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(SaveTone, RefreshUnderWayAsksToPressSaveAgainWithoutASecondRefresh)
{
    openLinked();
    // The hanging reply keeps the refresh unfinished while Save is pressed, so the dialog meets a
    // refresh it did not start.
    fake.script("POST", "/api/device/refresh", Reply::hang());
    auth.beginRefresh();
    ASSERT_TRUE(awaitRequests("POST", "/api/device/refresh", 1));
    click(dialog.saveButton);
    EXPECT_EQ(dialog.statusText, utf8(text::reconnectFirst));
    testing::pumpMessagesFor(50);
    EXPECT_EQ(fake.requestsTo("POST", "/api/device/refresh").size(), 1u);
    EXPECT_TRUE(fake.requestsTo("POST", savePath).empty());
    // Lets the held request end before the fixture is torn down.
    fake.releaseHangs();
}

TEST_F(SaveTone, WithoutAnAccountNothingIsSentAndTheLinkHintStays)
{
    dialog.openFor("preset-7", "Clean");
    // With no account linked, `openFor` does not keep the preset id it was given.
    EXPECT_TRUE(dialog.sourcePresetId.isEmpty());
    EXPECT_EQ(dialog.statusText, utf8(text::linkHint));
    EXPECT_TRUE(dialog.statusIsError);
    EXPECT_FALSE(dialog.saveButton.isEnabled());
    typeTitle("Clean 2");
    EXPECT_EQ(dialog.statusText, utf8(text::linkHint));
    // Return reaches the save code without passing through the disabled button, so the account
    // check has to be made there as well.
    dialog.nameEditor.onReturnKey();
    EXPECT_EQ(dialog.statusText, utf8(text::linkHint));
    testing::pumpMessagesFor(30);
    EXPECT_EQ(fake.requestCount(), 0u);
}

TEST_F(SaveTone, BlankTitleDisablesSaveAndReturnAsksForAName)
{
    openLinked();
    typeTitle("   \t ");
    EXPECT_FALSE(dialog.saveButton.isEnabled());
    // A blank title disables Save silently; the request for a name appears only once the user
    // tries to save with Return.
    EXPECT_TRUE(dialog.statusText.isEmpty());
    dialog.nameEditor.onReturnKey();
    EXPECT_EQ(dialog.statusText, utf8(text::noTitle));
    EXPECT_TRUE(dialog.statusIsError);
    typeTitle("Lead"); // typing clears any status while linked
    EXPECT_TRUE(dialog.statusText.isEmpty());
    EXPECT_TRUE(dialog.saveButton.isEnabled());
}

TEST_F(SaveTone, ReplyAfterCloseAndReopenChangesNothing)
{
    fake.script("POST", savePath, Reply::json(201, R"({"id":"tone-1"})").delayed(150));
    openLinked();
    click(dialog.saveButton);
    // The request must have reached the service before the cancel, otherwise there would be no
    // late reply to ignore.
    ASSERT_TRUE(awaitRequests("POST", savePath, 1));
    click(dialog.cancelButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.saving);
    dialog.openFor({}, "Another");
    // Waits well past the 150 ms reply delay. The dialog object is still alive and visible, so
    // checking that it exists is not enough: the reply has to be matched to the opening that sent
    // it.
    testing::pumpMessagesFor(400);
    EXPECT_TRUE(dialog.statusText.isEmpty());
    EXPECT_TRUE(savedTitles.isEmpty());
    EXPECT_TRUE(held.pending.empty());
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SaveTone, DelayedCloseOfAnEarlierSaveSparesTheReopenedDialog)
{
    openLinked();
    saveAndAwaitReply();
    ASSERT_EQ(held.pending.size(), 1u);
    // Closing leaves the delayed step in the queue. When it runs after the reopening it must
    // notice that it belongs to the earlier one, or it would hide a form the user has just begun.
    dialog.close();
    dialog.openFor({}, "Next tone");
    held.runAll();
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SaveTone, DestroyedDialogIgnoresItsReply)
{
    fake.script("POST", savePath, Reply::json(201, R"({"id":"tone-1"})").delayed(100));
    // A dialog of its own, because the fixture's cannot be destroyed in the middle of a test. The
    // reply arrives after `reset`, so its callback must not touch the dialog without first
    // checking that it still exists.
    auto other = std::make_unique<ui::SaveToneModal>(processor.parameters, client, auth);
    other->scheduleAfter = held.scheduler();
    restoreAccount();
    other->openFor({}, "Gone");
    bool called = false;
    other->onSaved = [&called](const juce::String&) { called = true; };
    other->saveButton.triggerClick();
    testing::pumpPendingMessages();
    ASSERT_TRUE(awaitRequests("POST", savePath, 1));
    other.reset();
    testing::pumpMessagesFor(300);
    EXPECT_FALSE(called);
    EXPECT_TRUE(held.pending.empty());
}

TEST_F(SaveTone, OpeningResetsTheFormForTheNewSave)
{
    openLinked();
    dialog.descriptionEditor.setText("old notes", false);
    dialog.publicToggle.setToggleState(true, juce::dontSendNotification);
    // The failed save leaves an error line and filled fields behind, so each reset checked below
    // has something to clear.
    fake.script("POST", savePath, Reply::json(500, "{}"));
    saveAndAwaitReply();
    dialog.close();

    dialog.openFor("preset-9", "Fresh (Custom)");
    EXPECT_EQ(dialog.nameEditor.getText(), "Fresh (Custom)");
    EXPECT_TRUE(dialog.descriptionEditor.isEmpty());
    EXPECT_FALSE(dialog.publicToggle.getToggleState());
    EXPECT_TRUE(dialog.statusText.isEmpty());
    EXPECT_EQ(dialog.sourcePresetId, "preset-9");
    EXPECT_FALSE(dialog.refreshRetried);
    // The 14 characters of "Fresh (Custom)" are all selected, so typing replaces the suggested
    // title.
    EXPECT_EQ(dialog.nameEditor.getHighlightedRegion(), juce::Range<int>(0, 14));
}

TEST_F(SaveTone, EscapeInEitherFieldIsLeftForTheDialogToClose)
{
    openLinked();
    const juce::KeyPress escape(juce::KeyPress::escapeKey);
    for (auto* field : { &dialog.nameEditor, &dialog.descriptionEditor })
    {
        // Returning false makes JUCE offer the key to the parent, which is how Escape typed in a
        // field reaches the dialog. The next line makes that second call by hand.
        EXPECT_FALSE(field->keyPressed(escape));
        EXPECT_TRUE(dialog.keyPressed(escape));
        EXPECT_FALSE(dialog.isVisible());
        dialog.openFor({}, "Again");
    }
    // Return in the description is a new line, never a save.
    dialog.descriptionEditor.setText("one", false);
    dialog.descriptionEditor.moveCaretToEnd();
    EXPECT_TRUE(dialog.descriptionEditor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    testing::pumpPendingMessages();
    EXPECT_EQ(dialog.descriptionEditor.getText(), "one\n");
    EXPECT_TRUE(fake.requestsTo("POST", savePath).empty());
}

TEST_F(SaveTone, LaysOutTheCardsChildren)
{
    dialog.resized();
    // The card's top left corner: half of 620 by 486 taken from the view's centre at (760, 400)
    // gives (450, 157). The rows are relative to it, so Save ends at 460 + 130 = 590, level with
    // the fields' right edge at 30 + 560.
    const juce::Point<int> card { 760 - 310, 400 - 243 };
    const struct
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
    } rows[] = {
        { &dialog.closeButton, { 584, 10, 24, 24 } },      { &dialog.nameEditor, { 30, 105, 560, 34 } },
        { &dialog.descriptionEditor, { 30, 177, 560, 96 } }, { &dialog.publicToggle, { 30, 293, 560, 24 } },
        { &dialog.cancelButton, { 354, 428, 96, 32 } },    { &dialog.saveButton, { 460, 428, 130, 32 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.child->getBounds(), row.bounds + card) << row.child->getName();
}

// Cleaning works on characters, not bytes: U+0085 goes as a whole, while the dash survives
// although its UTF-8 bytes include 0x80 and 0x94. Only the escape character of a terminal sequence
// is removed, so "[31m red" remains, and outer spaces are trimmed. Some literals are split because
// a hex escape would otherwise swallow the following letter.
TEST(SaveToneText, ControlCharactersOtherThanTabAndNewlineAreStripped)
{
    const struct
    {
        const char* in;
        const char* out;
    } rows[] = {
        { "Plexi\x07 Crunch", "Plexi Crunch" },
        { "a\x01\x02\x1f" "b", "ab" },
        { "line one\r\nline two", "line one\nline two" },
        { "col\tumn", "col\tumn" },
        { "del\x7f" "ete", "delete" },
        { "next\xc2\x85line", "nextline" },        // U+0085, a C1 control
        { "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb8", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb8" },
        { "  \x1b[31m red  ", "[31m red" },
        { "\x03\x04", "" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(ui::cleanUserText(utf8(row.in)), utf8(row.out)) << row.in;
}

TEST_F(SaveTone, StrippedTextsAreWhatTheServiceReceives)
{
    openLinked("Plexi\x1b Crunch");
    dialog.descriptionEditor.setText(utf8("Chorus\x08 part\r\n\tverse"), false);
    saveAndAwaitReply();
    const auto body = lastSaveBody();
    EXPECT_EQ(body["title"].toString(), "Plexi Crunch");
    EXPECT_EQ(body["description"].toString(), "Chorus part\n\tverse");
    EXPECT_EQ(body["preset"]["metadata"]["headline"].toString(), "Plexi Crunch");
    // `onSaved` reports the stripped title, the same one the service received, not the raw text of
    // the field.
    EXPECT_EQ(savedTitles, juce::StringArray("Plexi Crunch"));
}

TEST_F(SaveTone, ControlCharactersAloneCountAsNoTitle)
{
    // The blank check has to look at the cleaned title. These two characters are not spaces, so a
    // check on the raw text would let an empty title be sent.
    openLinked("\x01\x02");
    EXPECT_FALSE(dialog.saveButton.isEnabled());
    dialog.nameEditor.onReturnKey();
    EXPECT_EQ(dialog.statusText, utf8(text::noTitle));
}
} // namespace
} // namespace veltrane
