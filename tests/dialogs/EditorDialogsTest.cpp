// The editor content's own dialogs: built hidden over the whole view, what the SAVE TONE button puts into the
// save-tone dialog, and the saved title coming back into the header.
#include "DialogTestSupport.h"

#include "dialogs/SaveToneTexts.h"
#include "editor/Utf8.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/ApiTestSupport.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
namespace text = ui::savetonetext;

// Runs a real editor on a real processor. The order of the members matters: content and saveTone
// refer into the editor, and the editor is destroyed before the processor it works on.
class EditorDialogs : public ::testing::Test
{
protected:
    void pressSaveTone()
    {
        content.header.saveToneButton.triggerClick();
        testing::pumpPendingMessages();
    }

    VeltraneAudioProcessor processor;
    std::unique_ptr<VeltraneAudioProcessorEditor> editor { std::make_unique<VeltraneAudioProcessorEditor>(processor) };
    VeltraneEditorContent& content { *editor->getContent() };
    ui::SaveToneModal& saveTone { content.saveToneModal };
};

TEST_F(EditorDialogs, DialogsAreBuiltHiddenOverTheWholeView)
{
    for (juce::Component* dialog : { (juce::Component*) &content.creditsModal, (juce::Component*) &saveTone })
    {
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->getBounds(), content.getLocalBounds());
        EXPECT_EQ(dialog->getParentComponent(), &content);
    }
    content.showCredits();
    EXPECT_TRUE(content.creditsModal.isVisible());
    // The last child is drawn on top, so showCredits must also bring the dialog in front of its
    // siblings.
    EXPECT_EQ(content.getIndexOfChildComponent(&content.creditsModal), content.getNumChildComponents() - 1);
}

TEST_F(EditorDialogs, SaveToneTitleComesFromTheHeadersPresetName)
{
    // The name is trimmed, gets " (Custom)" added and is cut at 120 characters: 118 + 9 = 127
    // loses its last 7, which leaves only " (" of the ending. An empty name takes the default
    // title.
    const struct
    {
        juce::String presetName;
        juce::String title;
    } rows[] = {
        { "  Plexi Crunch ", "Plexi Crunch (Custom)" },
        { "", utf8(text::defaultTitle) },
        { juce::String::repeatedString("x", 118), juce::String::repeatedString("x", 118) + " (" },
    };
    for (const auto& row : rows)
    {
        content.header.setPresetName(row.presetName);
        pressSaveTone();
        ASSERT_TRUE(saveTone.isVisible());
        EXPECT_EQ(saveTone.nameEditor.getText(), row.title) << row.presetName;
        // A press while the dialog is open does not refill the title, so it has to close before
        // the next row.
        saveTone.close();
    }
}

TEST_F(EditorDialogs, SaveToneOpenedUnlinkedShowsTheLinkHintAndNoSourcePreset)
{
    // The processor knows a source preset, but without a linked account the dialog leaves it out.
    processor.setSourcePresetId("web-preset-3");
    pressSaveTone();
    EXPECT_TRUE(saveTone.sourcePresetId.isEmpty());
    EXPECT_EQ(saveTone.statusText, utf8(text::linkHint));
    EXPECT_FALSE(saveTone.saveButton.isEnabled());
}

TEST_F(EditorDialogs, PressingSaveToneAgainOnlyBringsTheOpenDialogForward)
{
    pressSaveTone();
    saveTone.nameEditor.setText("typed by hand", false);
    pressSaveTone();
    EXPECT_EQ(saveTone.nameEditor.getText(), "typed by hand");
}

TEST_F(EditorDialogs, LinkBannerOpensAWindowOnlyWithoutAnAccountOrAnAttempt)
{
    int windows = 0;
    content.showLinkWindow = [&windows] { ++windows; };
    content.openLinkDialog(); // idle
    EXPECT_EQ(windows, 1);

    // Nothing listens on this port, so the attempt fails by itself without a service. The state
    // stays at requestingCode until messages are pumped.
    setenv("VELTRANE_API", ("http://127.0.0.1:" + juce::String(testing::closedLoopbackPort())).toRawUTF8(), 1);
    processor.deviceAuth.beginLink({});
    ASSERT_EQ(processor.deviceAuth.getState(), auth::State::requestingCode);
    content.openLinkDialog(); // an attempt runs
    EXPECT_EQ(windows, 1);
    ASSERT_TRUE(testing::pumpMessagesUntil([&] { return processor.deviceAuth.getState() == auth::State::failed; }));
    content.openLinkDialog(); // failed: try again
    EXPECT_EQ(windows, 2);
    unsetenv("VELTRANE_API");

    // The fourth value is the expiry in milliseconds, far enough ahead for the token to count as
    // valid.
    processor.deviceAuth.restoreAccount({ "token", "refresh", "ana@example.com", "99999999999999", {}, {}, "1" });
    content.openLinkDialog(); // linked
    EXPECT_EQ(windows, 2);
}

TEST_F(EditorDialogs, SavedTitleGoesIntoTheHeader)
{
    // Calls the callback that the editor content has set, so the test needs no upload.
    saveTone.onSaved("Fresh Lead");
    EXPECT_EQ(content.header.presetName, "Fresh Lead");
}
} // namespace
} // namespace veltrane
