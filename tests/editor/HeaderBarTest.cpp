// The header bar: its right-to-left layout, the mute button's states and its refusal while a take records, the
// preset name, Clear, and the input selector bound to its parameter.
#include "EditorTestSupport.h"

#include "editor/HeaderBarComponent.h"
#include "editor/Theme.h"
#include "engine/ParameterIds.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace veltrane
{
namespace
{
// Drives a header bar on its own, with no editor around it. The two callbacks installed here stand
// in for its surroundings: delayed calls are stored in `scheduled` for the test to run, and mute
// requests are logged in `toggles` without being acted on. The header's state therefore changes
// only when a test sets it or the header does so itself.
class Header : public ::testing::Test
{
protected:
    Header()
    {
        header.setSize(1520, 72);
        // The refusal's reset runs when the test says so, not after 1800 ms of wall-clock time.
        header.scheduleAfter = [this](int delayMs, std::function<void()> call) {
            scheduled.push_back({ delayMs, std::move(call) });
        };
        header.onMuteToggle = [this](bool muted) { toggles.push_back(muted); };
    }

    // Sets the visibility of both update buttons, then lays out explicitly, so the bounds are
    // current whether or not a visibility change causes a layout.
    void layOut(bool update, bool dismiss)
    {
        header.updateButton.setVisible(update);
        header.dismissUpdateButton.setVisible(dismiss);
        header.resized();
    }

    struct Scheduled
    {
        int delayMs;
        std::function<void()> call;
    };

    // Declared before the header, which is built on its parameters and must be destroyed first.
    VeltraneAudioProcessor processor;
    HeaderBarComponent header { processor.parameters };
    std::vector<Scheduled> scheduled;
    std::vector<bool> toggles;
};

using R = juce::Rectangle<int>;

TEST_F(Header, LayoutWithTheUpdateButtonsHidden)
{
    layOut(false, false);
    // Bounds follow from the right edge inwards: the mute button ends at 1476, 8 before the
    // settings button; the selector ends at 1332, 14 before the mute button; Clear ends at 834, 18
    // before the save button. The name label takes what is left, from 342 to 744, 20 before Clear.
    const std::pair<juce::Component*, R> rows[] = {
        { &header.settingsButton, { 1484, 18, 36, 36 } }, { &header.muteButton, { 1346, 21, 130, 30 } },
        { &header.inputSourceBox, { 1152, 19, 180, 34 } }, { &header.inputCaption, { 1092, 4, 54, 64 } },
        { &header.tunerButton, { 980, 21, 92, 30 } },      { &header.saveToneButton, { 852, 21, 118, 30 } },
        { &header.presetCaption, { 280, 4, 56, 64 } },     { &header.clearButton, { 764, 21, 70, 30 } },
        { &header.presetNameLabel, { 342, 24, 402, 24 } },
    };
    for (const auto& [child, expected] : rows)
        EXPECT_EQ(child->getBounds(), expected) << child->getName();
}

TEST_F(Header, LayoutMakesRoomForTheUpdateButtons)
{
    layOut(true, true);
    // The dismiss button takes over the right edge at 834 that Clear had, and the update button
    // ends 3 before it at 807. Clear moves left by 764 - 595 = 169, and the name label gives up
    // exactly that width, from 402 to 233.
    EXPECT_EQ(header.dismissUpdateButton.getBounds(), R(810, 23, 24, 26));
    EXPECT_EQ(header.updateButton.getBounds(), R(683, 23, 124, 26));
    EXPECT_EQ(header.clearButton.getBounds(), R(595, 21, 70, 30));
    EXPECT_EQ(header.presetNameLabel.getBounds(), R(342, 24, 233, 24));

    // A mandatory release shows the update button alone.
    layOut(true, false);
    // With no dismiss button beside it, the update button itself ends at 834.
    EXPECT_EQ(header.updateButton.getBounds(), R(710, 23, 124, 26));

    // A visible REC button takes its column between the mute button and the selector.
    layOut(false, false);
    header.recButton.setVisible(true);
    header.resized();
    EXPECT_EQ(header.recButton.getBounds(), R(1216, 21, 116, 30));
    // The selector moves left by 130, the button's width of 116 plus the gap of 14.
    EXPECT_EQ(header.inputSourceBox.getBounds(), R(1022, 19, 180, 34));
}

TEST_F(Header, DismissHidesBothUpdateButtonsAndReportsAfterwards)
{
    layOut(true, true);
    // Filled inside the callback, so it records what the header looked like at the moment of
    // reporting. Clear being back at 764 shows that the new layout was also done by then; checking
    // after the click could not reveal the order.
    bool dismissedWhileHidden = false;
    header.onDismissUpdate = [this, &dismissedWhileHidden] {
        dismissedWhileHidden = !header.updateButton.isVisible() && !header.dismissUpdateButton.isVisible()
                               && header.clearButton.getBounds() == R(764, 21, 70, 30);
    };
    header.dismissUpdateButton.triggerClick();
    testing::pumpPendingMessages();
    EXPECT_TRUE(dismissedWhileHidden);
}

TEST_F(Header, PaintsTheLogoInItsBoxAndNothingBeyondTheText)
{
    // The snapshot starts out transparent, so an alpha of 0 means that nothing was painted at that
    // pixel.
    const auto image = testing::render(header);
    // The logo is fitted into (14, 5, 62, 62): opaque at its centre, clear just outside it.
    EXPECT_EQ(image.getPixelAt(45, 36).getAlpha(), 255);
    // Column 10 is left of the box, which starts at 14, and row 69 is below its end at 67.
    EXPECT_EQ(image.getPixelAt(10, 36).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(45, 69).getAlpha(), 0);
    // The header draws no background of its own.
    EXPECT_EQ(image.getPixelAt(300, 70).getAlpha(), 0);

    // The title sits on the bottom edge of (88, 6, 200, 28), the gold maker line at the top of (88, 36, 200, 30).
    const auto any = [&image](juce::Rectangle<int> area, auto&& test) {
        // One matching pixel is enough, which keeps the check independent of the exact glyph
        // shapes.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (test(image.getPixelAt(x, y)))
                    return true;
        return false;
    };
    const auto white = [](juce::Colour c) {
        return c.getAlpha() > 200 && c.getBrightness() > 0.9f && c.getSaturation() < 0.1f;
    };
    // Hue runs from 0 to 1, so 0.03 is a narrow band around the theme's gold. The saturation floor
    // keeps out whites and greys, whose hue carries no meaning.
    const auto gold = [](juce::Colour c) {
        return c.getAlpha() > 120 && std::abs(c.getHue() - Theme::gold.getHue()) < 0.03f && c.getSaturation() > 0.3f;
    };
    EXPECT_TRUE(any({ 88, 14, 120, 20 }, white));
    EXPECT_FALSE(any({ 88, 0, 200, 8 }, white)); // bottom-justified: nothing near the top
    EXPECT_TRUE(any({ 88, 36, 80, 12 }, gold));
    EXPECT_FALSE(any({ 88, 50, 200, 22 }, gold)); // top-justified: nothing low in its rectangle
}

// The header state before a click and the request that should come out of it.
struct MuteClickCase
{
    bool inputMuted;
    bool takeRecording;
    std::optional<bool> requested; // what onMuteToggle receives; none means refused
};

TEST_F(Header, MuteClickAsksForTheOppositeUnlessLiveDuringATake)
{
    const MuteClickCase cases[] = {
        { true, false, false },
        { true, true, false }, // going live is always allowed
        { false, false, true },
        { false, true, std::nullopt },
    };
    for (const auto& c : cases)
    {
        // Cases share one header, so the log and a refusal left showing must be cleared first.
        // updateMuteButton() does not replace a showing refusal, and a case placed after a refused
        // one would otherwise start with its text.
        toggles.clear();
        header.muteRefusalShowing = false;
        header.inputMuted = c.inputMuted;
        header.takeRecording = c.takeRecording;
        header.updateMuteButton();
        header.muteButton.triggerClick();
        testing::pumpPendingMessages();
        if (c.requested)
        {
            // Asserted because the next line reads the first entry; exactly one request per click
            // is also part of the rule.
            ASSERT_EQ(toggles.size(), 1u);
            EXPECT_EQ(toggles[0], *c.requested);
            // The header leaves its own state to the editor's next refresh.
            EXPECT_EQ(header.inputMuted, c.inputMuted);
        }
        else
        {
            EXPECT_TRUE(toggles.empty());
            EXPECT_EQ(header.muteButton.getButtonText(), "Stop the take first");
        }
    }
}

TEST_F(Header, RefusalHoldsFor1800MsAndOnlyTheLatestResetEndsIt)
{
    // Live input during a take is the one combination in which a click is refused.
    header.inputMuted = false;
    header.takeRecording = true;
    header.updateMuteButton();
    header.muteButton.triggerClick();
    testing::pumpPendingMessages();
    // The refused click has stored its reset instead of running it, so the header stays in the
    // refusal until the test makes the call.
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].delayMs, 1800);
    EXPECT_TRUE(header.muteRefusalShowing);
    EXPECT_EQ(header.muteButton.findColour(juce::TextButton::buttonColourId), juce::Colour(0xff4a3a1e));

    // The editor's 100 ms refreshes leave the refusal alone.
    header.updateMuteButton();
    EXPECT_EQ(header.muteButton.getButtonText(), "Stop the take first");

    // A second refusal 1000 ms later: the first reset finds the token moved on.
    header.muteButton.triggerClick();
    testing::pumpPendingMessages();
    ASSERT_EQ(scheduled.size(), 2u);
    // On a real clock the first reset would fire at 1800 ms and the second at 2800 ms. Letting the
    // first one through would cut the second refusal to 800 ms, so a reset counts only if no later
    // refusal has followed.
    scheduled[0].call();
    EXPECT_TRUE(header.muteRefusalShowing);
    EXPECT_EQ(header.muteButton.getButtonText(), "Stop the take first");
    scheduled[1].call();
    EXPECT_FALSE(header.muteRefusalShowing);
    EXPECT_EQ(header.muteButton.getButtonText(), juce::String::fromUTF8("\xe2\x97\x8f Input Live"));
    // Neither of the two refused clicks passed on a mute request.
    EXPECT_TRUE(toggles.empty());
}

TEST_F(Header, RefusalResetAfterTheHeaderIsGoneDoesNothing)
{
    // A separate header, so that it can be destroyed while the processor and its parameters live
    // on.
    auto doomed = std::make_unique<HeaderBarComponent>(processor.parameters);
    std::function<void()> reset;
    // The pending call is moved out to a local that outlives the header, as a timer still waiting
    // would hold it.
    doomed->scheduleAfter = [&reset](int, std::function<void()> call) { reset = std::move(call); };
    doomed->inputMuted = false;
    doomed->takeRecording = true;
    // Called directly rather than through a click, so no message needs pumping before the header
    // goes.
    doomed->showMuteRefusal();
    doomed.reset();
    // Guards the next line: calling an empty std::function throws.
    ASSERT_TRUE(reset);
    reset(); // must not touch the deleted header
}

// A header state and the complete look of the mute button for it; the texts are UTF-8 bytes.
struct MuteLookCase
{
    bool inputMuted;
    bool takeRecording;
    const char* text;
    juce::uint32 buttonColour;
    juce::uint32 textColour;
    const char* tooltip;
};

TEST_F(Header, MuteButtonShowsTheMembersState)
{
    // While muted, a take makes no difference. While live, it changes only the tooltip, which then
    // says that the take has to stop first; text and colours stay the same.
    const MuteLookCase cases[] = {
        { true, false, "\xe2\x97\x8f MUTED", 0xff962e28, 0xf2ffffff, "Input is muted \xe2\x80\x94 click to go live" },
        { true, true, "\xe2\x97\x8f MUTED", 0xff962e28, 0xf2ffffff, "Input is muted \xe2\x80\x94 click to go live" },
        { false, false, "\xe2\x97\x8f Input Live", 0xff242228, 0xff8ace9e, "Input is live \xe2\x80\x94 click to mute" },
        { false, true, "\xe2\x97\x8f Input Live", 0xff242228, 0xff8ace9e,
          "Input is live \xe2\x80\x94 stop the take before muting" },
    };
    for (const auto& c : cases)
    {
        header.inputMuted = c.inputMuted;
        header.takeRecording = c.takeRecording;
        // Setting the fields alone does not restyle the button; this call applies them.
        header.updateMuteButton();
        EXPECT_EQ(header.muteButton.getButtonText(), juce::String::fromUTF8(c.text));
        EXPECT_EQ(header.muteButton.findColour(juce::TextButton::buttonColourId), juce::Colour(c.buttonColour));
        EXPECT_EQ(header.muteButton.findColour(juce::TextButton::textColourOffId), juce::Colour(c.textColour));
        EXPECT_EQ(header.muteButton.getTooltip(), juce::String::fromUTF8(c.tooltip));
    }
}

TEST_F(Header, PresetNameAndClear)
{
    // The placeholder belongs to the label alone: the stored name stays empty, so code that asks
    // whether a preset is loaded should look at presetName and not at the label's text.
    EXPECT_EQ(header.presetNameLabel.getText(), "No preset loaded");
    header.setPresetName("Glassy Clean");
    EXPECT_EQ(header.presetName, "Glassy Clean");
    EXPECT_EQ(header.presetNameLabel.getText(), "Glassy Clean");
    header.setPresetName({});
    EXPECT_EQ(header.presetNameLabel.getText(), "No preset loaded");

    // Clear reports an empty file even when nothing was loaded.
    std::vector<juce::File> files;
    header.onPresetFile = [&files](const juce::File& f) { files.push_back(f); };
    // The second pass clicks Clear with no name set, and the report must come just the same, hence
    // two files below.
    for (const char* name : { "Glassy Clean", "" })
    {
        header.setPresetName(name);
        header.clearButton.triggerClick();
        testing::pumpPendingMessages();
        EXPECT_TRUE(header.presetName.isEmpty());
        EXPECT_EQ(header.presetNameLabel.getText(), "No preset loaded");
    }
    ASSERT_EQ(files.size(), 2u);
    // A default-constructed File has an empty path, which is how "no preset" is reported.
    EXPECT_EQ(files[0], juce::File());
    EXPECT_EQ(files[1], juce::File());
}

TEST_F(Header, InputSelectorFollowsAndSetsItsParameter)
{
    auto* parameter = processor.parameters.getParameter(param::inputSource);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(header.inputSourceBox.getNumItems(), 3);
    EXPECT_EQ(header.inputSourceBox.getItemText(2), "Both (sum)");

    // Item ids start at 1, because a JUCE combo box uses 0 for no selection, while the parameter
    // counts from 0: id 3 gives the value 2. The synchronous notification makes sure the parameter
    // has been set before the next line reads it.
    header.inputSourceBox.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(processor.parameters.getRawParameterValue(param::inputSource)->load(), 2.0f);

    // A host change moves the selector.
    parameter->setValueNotifyingHost(parameter->convertTo0to1(0.0f));
    // The same offset in reverse: value 0 selects id 1. No messages are pumped in between, so the
    // selector has to follow within the call itself.
    EXPECT_EQ(header.inputSourceBox.getSelectedId(), 1);
}
} // namespace
} // namespace veltrane
