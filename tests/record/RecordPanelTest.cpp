// The editor's side of the record dialog: built hidden over the whole view, opened only through the content, and
// the recorder-state handler's texts in the dialog's status line.
#include "editor/Utf8.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "editor/VeltraneEditorContent.h"
#include "engine/VeltraneAudioProcessor.h"
#include "recording/ui/RecordColours.h"
#include "recording/ui/RecordTexts.h"
#include "support/MessagePump.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
namespace text = recording::ui::recordtext;
using recording::RecState;

class RecordPanel : public ::testing::Test
{
protected:
    // The members are built in this order because each one needs the one before it. The two
    // references point into the editor, and the editor is destroyed before its processor, as JUCE
    // requires.
    VeltraneAudioProcessor processor;
    std::unique_ptr<VeltraneAudioProcessorEditor> editor { std::make_unique<VeltraneAudioProcessorEditor>(processor) };
    VeltraneEditorContent& content { *editor->getContent() };
    recording::ui::RecordModal& dialog { content.recordModal };
};

TEST_F(RecordPanel, BuiltHiddenOverTheViewAndOpenedOnlyByTheContent)
{
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.getBounds(), content.getLocalBounds());
    // Runs one update by hand, as the header's button must still be hidden after the content has
    // refreshed it, not just after construction.
    content.timerCallback();
    EXPECT_FALSE(content.header.recButton.isVisible()) << "the main view keeps REC hidden";

    content.openRecordPanel();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isTimerRunning());
    EXPECT_EQ(dialog.backingStatusLabel.getText(), text::linkToSeeTracks) << "no account: the list is not sent";
    EXPECT_EQ(dialog.recordButton.getButtonText(), utf8(text::record));
    dialog.tryClose();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.isTimerRunning());
}

TEST_F(RecordPanel, RecorderStatesWriteTheDialogsStatusLine)
{
    // Looks the colour up at each call, so every check sees what the latest state set.
    const auto colour = [&] { return dialog.statusLabel.findColour(juce::Label::textColourId); };
    // The handler is called directly and no take is recorded. An empty second argument selects the
    // state's default text, while a given one, such as "Disk full." below, replaces it.
    content.onRecorderState(RecState::recording, {});
    EXPECT_EQ(dialog.statusLabel.getText(), "Recording.");
    content.onRecorderState(RecState::saving, {});
    EXPECT_EQ(dialog.statusLabel.getText(), utf8(text::savingTake));
    content.onRecorderState(RecState::aborted, {});
    EXPECT_EQ(dialog.statusLabel.getText(), "Take aborted.");
    EXPECT_EQ(colour(), recording::ui::colours::errorRed);
    content.onRecorderState(RecState::aborted, "Disk full.");
    EXPECT_EQ(dialog.statusLabel.getText(), "Disk full.");
    content.onRecorderState(RecState::idle, {});
    EXPECT_EQ(dialog.statusLabel.getText(), "Take saved.");
    // The red of the aborted take must not remain: a later normal message sets its own colour.
    EXPECT_EQ(colour(), recording::ui::colours::normalText);

    // The second argument marks the message as an error, which turns the line red again.
    content.showTakeStatus("Couldn't save the trim.", true);
    EXPECT_EQ(dialog.statusLabel.getText(), "Couldn't save the trim.");
    EXPECT_EQ(colour(), recording::ui::colours::errorRed);
}
} // namespace
} // namespace veltrane
