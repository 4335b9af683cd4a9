// The editor content: what its 100 ms timer mirrors into the header, the header's handlers, the background it
// paints and the hint line.
#include "EditorTestSupport.h"

#include "editor/HeaderTexts.h"
#include "editor/Utf8.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
// Member order matters: the editor is built on the processor and destroyed before it, and the two
// references point into the editor, so they are valid only while it lives. The tests call
// timerCallback() themselves, which makes each refresh happen at a known point instead of after a
// real 100 ms.
class Content : public ::testing::Test
{
protected:
    VeltraneAudioProcessor processor;
    std::unique_ptr<VeltraneAudioProcessorEditor> editor { std::make_unique<VeltraneAudioProcessorEditor>(processor) };
    VeltraneEditorContent& content { *editor->getContent() };
    HeaderBarComponent& header { content.header };
};

TEST_F(Content, TimerRunsEvery100Ms)
{
    EXPECT_TRUE(content.isTimerRunning());
    EXPECT_EQ(content.getTimerInterval(), 100);
}

TEST_F(Content, TimerMirrorsTheInputMuteIntoTheHeader)
{
    EXPECT_TRUE(header.inputMuted);
    // Writing the processor's flag directly leaves the header stale until the tick on the next
    // line; both directions are checked, so a mirror that copied only one of the values would
    // fail.
    processor.inputMute.muted = false;
    content.timerCallback();
    EXPECT_FALSE(header.inputMuted);
    EXPECT_EQ(header.muteButton.getButtonText(), utf8(headertext::live));
    processor.inputMute.muted = true;
    content.timerCallback();
    EXPECT_EQ(header.muteButton.getButtonText(), utf8(headertext::muted));
}

TEST_F(Content, MuteButtonRoundTripsThroughTheProcessor)
{
    ASSERT_TRUE(processor.inputMute.muted.load());
    header.muteButton.triggerClick();
    // triggerClick() only posts the click, so the handler has not run until the message queue is
    // pumped.
    testing::pumpPendingMessages();
    EXPECT_FALSE(processor.inputMute.muted.load());
    // The content answers with the processor's state at once, while the header still holds the
    // copy from before the click.
    EXPECT_FALSE(content.isInputMuted());
    // The header shows it only once the timer has brought it back.
    EXPECT_TRUE(header.inputMuted);
    content.timerCallback();
    EXPECT_FALSE(header.inputMuted);

    header.muteButton.triggerClick();
    testing::pumpPendingMessages();
    EXPECT_TRUE(processor.inputMute.muted.load());
}

TEST_F(Content, TimerKeepsTheRecButtonHidden)
{
    // Showing the button and laying out by hand creates the state that the tick has to undo. The
    // selector's bounds are kept because they differ with and without the button, which lets the
    // last check tell a real new layout from a mere change of visibility.
    header.recButton.setVisible(true);
    header.resized();
    const auto selectorWithRec = header.inputSourceBox.getBounds();
    content.timerCallback();
    EXPECT_FALSE(header.recButton.isVisible());
    EXPECT_NE(header.inputSourceBox.getBounds(), selectorWithRec); // laid out again without it
}

TEST_F(Content, TimerRestylesRecAndMuteWhenATakeStartsAndStops)
{
    bool recording = false;
    // The callback captures the local flag by reference, so assigning to it later is enough to
    // start or stop a take as the content sees it.
    content.isTakeRecording = [&recording] { return recording; };
    processor.inputMute.muted = false;
    // This tick settles the live, not recording state first, so the next one sees only the take
    // change.
    content.timerCallback();
    EXPECT_EQ(header.muteButton.getTooltip(), utf8(headertext::liveTip));

    recording = true;
    content.timerCallback();
    EXPECT_TRUE(header.takeRecording);
    EXPECT_EQ(header.recButton.getButtonText(), utf8(headertext::recording));
    EXPECT_EQ(header.recButton.findColour(juce::TextButton::buttonColourId), juce::Colour(0xffc43a30));
    EXPECT_EQ(header.recButton.getTooltip(), utf8(headertext::recordingTip));
    // The mute button's tooltip changes with the take although the input stays live throughout:
    // both flags decide it.
    EXPECT_EQ(header.muteButton.getTooltip(), utf8(headertext::liveRecordingTip));

    // Only a change restyles: a colour set in between survives a tick with the same state.
    header.recButton.setColour(juce::TextButton::buttonColourId, juce::Colours::green);
    // The take is still recording here, so a tick that restyled unconditionally would replace the
    // green with the recording colour.
    content.timerCallback();
    EXPECT_EQ(header.recButton.findColour(juce::TextButton::buttonColourId), juce::Colours::green);

    recording = false;
    content.timerCallback();
    EXPECT_FALSE(header.takeRecording);
    EXPECT_EQ(header.recButton.getButtonText(), utf8(headertext::rec));
    EXPECT_EQ(header.recButton.findColour(juce::TextButton::buttonColourId), juce::Colour(0xff242228));
    EXPECT_EQ(header.recButton.getTooltip(), utf8(headertext::recTip));
    // Stopping a take restores the button's idle look but does not bring it into view.
    EXPECT_FALSE(header.recButton.isVisible());
}

TEST_F(Content, PresetNameHandlers)
{
    // Two routes empty the name: the Clear button and showPresetFile() with an empty file. Saving
    // the tone again in between gives the second route a name to remove; otherwise its check would
    // pass without it doing anything.
    content.onToneSaved("Sunday Blues");
    EXPECT_EQ(header.presetName, "Sunday Blues");
    EXPECT_EQ(header.presetNameLabel.getText(), "Sunday Blues");
    header.clearButton.triggerClick();
    testing::pumpPendingMessages();
    EXPECT_EQ(header.presetNameLabel.getText(), "No preset loaded");
    content.onToneSaved("Sunday Blues");
    content.showPresetFile({});
    EXPECT_TRUE(header.presetName.isEmpty());
}

TEST_F(Content, PaintsTheBackgroundGradientAndTheDarkerHeaderBand)
{
    const auto image = testing::render(content);
    // A pixel row is sampled at its centre, so row 360 lies 360.5 / 800, about 0.45, of the way
    // from top to bottom. Column 5 is left of the cards, which start at 18.
    const juce::Colour top(0xff141216), bottom(0xff08060a);
    // Far from any child: the gradient's two ends, and halfway.
    EXPECT_TRUE(testing::near(image.getPixelAt(5, 360), top.interpolatedWith(bottom, 360.5f / 800.0f), 2));
    EXPECT_TRUE(testing::near(image.getPixelAt(5, 799), bottom, 2));
    // The header band: the gradient under black at alpha 0x26.
    const auto band = top.interpolatedWith(bottom, 40.5f / 800.0f).overlaidWith(juce::Colour(0x26000000));
    EXPECT_TRUE(testing::near(image.getPixelAt(250, 40), band, 2)) << image.getPixelAt(250, 40).toString();
    // Row 40 is inside the 72 pixel header and row 76 just below it, above the cards that start at
    // 78. A tolerance of 0 makes this a test for any difference at all.
    EXPECT_FALSE(testing::near(image.getPixelAt(250, 40), image.getPixelAt(250, 76), 0));
}

TEST_F(Content, ScrollHintUnderTheRack)
{
    // The width leaves 18 pixels on either side of 1520, and the top is 12 below the rack, which
    // ends at 372 + 210 = 582.
    EXPECT_EQ(content.scrollHint.getBounds(), juce::Rectangle<int>(18, 594, 1484, 24));
    EXPECT_EQ(content.scrollHint.getText(), juce::String::fromUTF8("Scroll to view all 15 effects \xe2\x86\x92"));
    EXPECT_EQ(content.scrollHint.findColour(juce::Label::textColourId), juce::Colour(0x73ffffff));
    EXPECT_EQ(content.scrollHint.getFont().getHeight(), 11.0f);
    EXPECT_EQ(content.scrollHint.getJustificationType(), juce::Justification::centred);
}

TEST(EditorLifetime, CreateEditorGivesTheVeltraneEditorAndClosingLeavesNothingBehind)
{
    VeltraneAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    auto* ours = dynamic_cast<VeltraneAudioProcessorEditor*>(editor.get());
    ASSERT_NE(ours, nullptr);
    juce::Component::SafePointer<VeltraneEditorContent> content(ours->getContent());
    // Comparing addresses shows that the content uses the editor's own look-and-feel object, not
    // merely one of the same type.
    EXPECT_EQ(&content->getLookAndFeel(), &ours->getLookAndFeel());
    EXPECT_NE(dynamic_cast<VeltraneLookAndFeel*>(&content->getLookAndFeel()), nullptr);
    // JUCE expects the processor to be told before its editor is destroyed, so that it stops
    // handing out the pointer as the active editor.
    processor.editorBeingDeleted(editor.get());
    editor.reset();
    // A SafePointer turns null when its component is destroyed, which shows that the content went
    // with the editor.
    EXPECT_EQ(content.getComponent(), nullptr);
    testing::pumpPendingMessages();
}

TEST(PresetFeedback, TheActiveEditorShowsTheToastAndTheName)
{
    VeltraneAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    // How the poller finds it: the processor's active editor.
    auto* feedback = dynamic_cast<auth::PresetFeedback*>(processor.getActiveEditor());
    ASSERT_NE(feedback, nullptr);
    auto& content = *dynamic_cast<VeltraneAudioProcessorEditor&>(*editor).getContent();

    // The name is set between two toasts to show that the calls do not disturb each other: both
    // toasts stay up, and the failure toast leaves the name in place.
    feedback->showPresetToast("Loaded from web", "Plexi Crunch", auth::PresetFeedback::ToastKind::amber);
    feedback->showPresetName("Plexi Crunch");
    feedback->showPresetToast("Load failed", "A preset arrived from the web but failed to apply.",
                              auth::PresetFeedback::ToastKind::red);
    const auto toasts = testing::toastsOn(content);
    // The size is asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0]->title, "Loaded from web");
    EXPECT_EQ(toasts[0]->message, "Plexi Crunch");
    EXPECT_EQ(toasts[0]->kind, ui::GenerateToast::amber);
    EXPECT_EQ(toasts[1]->kind, ui::GenerateToast::red);
    EXPECT_EQ(content.header.presetName, "Plexi Crunch");
    EXPECT_EQ(content.header.presetNameLabel.getText(), "Plexi Crunch");

    processor.editorBeingDeleted(editor.get());
    editor.reset();
    EXPECT_EQ(processor.getActiveEditor(), nullptr);
    testing::pumpPendingMessages();
}
} // namespace
} // namespace veltrane
