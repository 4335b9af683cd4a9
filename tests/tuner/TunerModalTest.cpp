// The tuner dialog: its texts and colours, closing (the detector stops), the keys and clicks that close it, the
// cleared state at every opening, a paint probe of the scale, and a tone played into the processor reaching the
// dialog's reading while the input is muted.
#include "TonePlayer.h"
#include "rack/PaintProbe.h"

#include "dialogs/TunerModal.h"
#include "dialogs/TunerNotes.h"
#include "dialogs/TunerTexts.h"
#include "editor/Theme.h"
#include "editor/Utf8.h"
#include "editor/VeltraneEditorContent.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::tuner
{
namespace
{
// Calls the text and colour functions directly, with no dialog and no detector, so each row
// depends only on the fields set for it.
TEST(TunerTexts, CentsLineFrequencyLineAndDeviationColour)
{
    struct Row
    {
        bool inTune;
        float cents;
        const char* line;
        juce::Colour colour;
    };
    // The limits belong to the calmer side: 5 is still green and 20 still the accent colour, while
    // 20.1 is red. The texts are rounded, not cut off: -49.6 gives -50, and the tie 12.5 goes to
    // the even 12.
    const Row rows[] = {
        { true, 0.0f, "IN TUNE", TunerModal::green },        { true, -5.0f, "IN TUNE", TunerModal::green },
        { false, 5.3f, "+5 cents", Theme::accent },          { false, -5.4f, "-5 cents", Theme::accent },
        { false, 12.5f, "+12 cents", Theme::accent },        { false, -20.0f, "-20 cents", Theme::accent },
        { false, 20.1f, "+20 cents", TunerModal::red },      { false, 54.2f, "+54 cents", TunerModal::red },
        { false, -49.6f, "-50 cents", TunerModal::red },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.cents);
        TunerReading r;
        r.inTune = row.inTune;
        r.cents = row.cents;
        // The wording follows the inTune flag, while the colour below is worked out from the cents
        // alone; a reading with the two out of step would show a text and a colour that disagree.
        EXPECT_EQ(TunerModal::centsText(r), juce::String(row.line));
        EXPECT_EQ(TunerModal::deviationColour(row.cents), row.colour);
    }

    TunerReading r;
    r.detectedHz = 110.234f;
    r.targetHz = 110.0f;
    EXPECT_EQ(TunerModal::frequencyText(r), utf8("110.23 Hz   \xc2\xb7   target 110.00 Hz"));
}

// Runs the real chain from processBlock through the detector's thread to the dialog's tracker.
// Tests that play tones stop the dialog's timer first, so that playUntilShown decides when a tick
// happens.
class Tuner : public ::testing::Test
{
protected:
    Tuner()
    {
        content.setBounds(0, 0, 1520, 800);
        // The rate must equal the one given to the player. A player at 44100 would make its 110 Hz
        // arrive as 110 * 48000 / 44100, about 119.7 Hz, which is another note.
        processor.prepareToPlay(48000.0, blockSize);
    }
    // A destructor body runs before the members are destroyed, so the processor is released while
    // the content and the player still exist.
    ~Tuner() override { processor.releaseResources(); }

    // Plays a -20 dB tone through the processor until the dialog's ticks show `note` or the guard gives up.
    bool playUntilShown(float hz, int note)
    {
        player.setTone(hz, 0.1f);
        // The condition does the work itself: each pass plays a block and ticks the dialog once.
        // It can spin faster than the detector, because playBlock skips its turn while 4 * 2048 =
        // 8192 samples, sixteen blocks, are waiting. Asking for the exact note keeps a reading
        // left from an earlier tone of another pitch from ending the wait.
        return testing::pumpMessagesUntil([&] {
            player.playBlock();
            tuner.timerCallback();
            return tuner.tracker.display.valid && tuner.tracker.display.midiNote == note;
        }, 20000);
    }

    // Declared before the player, whose initialiser uses it. The processor comes before everything
    // that holds a reference to it or into it.
    static constexpr int blockSize = 512;
    VeltraneAudioProcessor processor;
    VeltraneEditorContent content { processor };
    TunerModal& tuner = content.tuner;
    testing::TonePlayer player { processor, 48000.0, blockSize };
};

TEST_F(Tuner, AToneThroughTheProcessorReachesTheReadingWhileMuted)
{
    ASSERT_TRUE(processor.inputMute.muted.load()) << "a prepared processor starts muted";
    // Goes through the header's button rather than openTuner, so the button's wiring is covered
    // too.
    content.header.tunerButton.triggerClick();
    testing::pumpPendingMessages();
    ASSERT_TRUE(tuner.isVisible());
    EXPECT_TRUE(tuner.isTimerRunning());
    EXPECT_EQ(tuner.getTimerInterval(), TunerModal::tickIntervalMs);
    EXPECT_TRUE(processor.pitchDetector.isListening());
    tuner.stopTimer(); // the test ticks it itself

    ASSERT_TRUE(playUntilShown(110.0f, 45));
    const auto& r = tuner.tracker.display;
    EXPECT_EQ(r.noteName, juce::String("A"));
    EXPECT_EQ(r.octave, 2);
    // 0.2 Hz at 110 Hz is about 3.1 cents, inside the five cents that count as in tune, so this
    // and the inTune check agree.
    EXPECT_NEAR(r.detectedHz, 110.0f, 0.2f);
    EXPECT_TRUE(r.inTune);
    EXPECT_TRUE(tuner.muted) << "the footer shows the muted notice and tuning goes on";

    // A2 is still shown when D3 starts, so the tracker has to switch notes here instead of showing
    // a first one.
    ASSERT_TRUE(playUntilShown(noteFrequency(50), 50)) << "another string is tracked too";
}

TEST_F(Tuner, ClosingStopsTheDetectorAndReopeningStartsCleared)
{
    content.openTuner();
    tuner.stopTimer();
    // A factor of 1.01 is about 17 cents sharp. A tone in tune would leave the needle near zero,
    // and the check for a zero needle after reopening would prove little.
    ASSERT_TRUE(playUntilShown(noteFrequency(64) * 1.01f, 64));
    for (int i = 0; i < 5; ++i)
        tuner.tracker.ease();

    // Read before the click. The detector's thread still runs at this point and may publish more
    // results, hence the later check for a greater counter and not for exactly one more.
    const int sequenceBefore = processor.pitchDetector.getLatest().sequence;
    tuner.closeButton.triggerClick();
    testing::pumpPendingMessages();
    EXPECT_FALSE(tuner.isVisible());
    EXPECT_FALSE(tuner.isTimerRunning());
    EXPECT_FALSE(processor.pitchDetector.isListening());
    EXPECT_FALSE(processor.pitchDetector.isThreadRunning());
    const auto idle = processor.pitchDetector.getLatest();
    EXPECT_GT(idle.sequence, sequenceBefore);
    EXPECT_FALSE(idle.hasPitch);

    // No messages are pumped after this, so no timer tick has run and the checks below see the
    // state that opening itself leaves.
    content.openTuner();
    EXPECT_FALSE(tuner.isNoteShown());
    EXPECT_EQ(tuner.tracker.shownNote, -1);
    EXPECT_EQ(tuner.tracker.lastValid.midiNote, -1);
    EXPECT_EQ(tuner.tracker.needle, 0.0f);
    EXPECT_EQ(tuner.tracker.glow, 0.0f);
    EXPECT_TRUE(processor.pitchDetector.isListening());
    tuner.close();
}

TEST_F(Tuner, KeysAndClicksThatClose)
{
    const auto card = tuner.getCardArea().toNearestInt();
    // One way of trying to close the dialog and whether it should work.
    struct Row
    {
        const char* what;
        std::function<void()> act;
        bool closes;
    };
    const auto key = [this](juce::ModifierKeys mods) {
        // Calls the handler directly, so the result does not depend on the dialog holding the
        // keyboard focus.
        return [this, mods] { tuner.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey, mods, 0)); };
    };
    const auto press = [this](juce::Point<int> at) {
        // The point is captured by value, because the returned action runs long after the call
        // that made it has ended.
        return [this, at] {
            const auto p = at.toFloat();
            // A hand-made event with the dialog as both event and original component, so the point
            // is in the dialog's own coordinates, the same ones getCardArea is used in here.
            tuner.mouseDown({ juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                              &tuner, &tuner, juce::Time(), p, juce::Time(), 1, false });
        };
    };
    // A rectangle's right and bottom edges lie outside it: getRight() is the first column beyond
    // the card, and the bottom right corner minus (1, 1) is its last pixel.
    const Row rows[] = {
        { "Escape", key({}), true },
        { "Shift+Escape", key(juce::ModifierKeys::shiftModifier), false },
        { "Ctrl+Escape", key(juce::ModifierKeys::ctrlModifier), false },
        { "Alt+Escape", key(juce::ModifierKeys::altModifier), false },
        { "a press on the card", press(card.getCentre()), false },
        { "a press on the needle", press({ card.getCentreX(), card.getY() + 330 }), false },
        { "a press on the card's last pixel", press(card.getBottomRight() - juce::Point<int>(1, 1)), false },
        { "a press just right of the card", press({ card.getRight(), card.getCentreY() }), true },
        { "a press above the card", press({ card.getCentreX(), card.getY() - 1 }), true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        content.openTuner();
        row.act();
        EXPECT_EQ(!tuner.isVisible(), row.closes);
        // Visibility and listening are checked separately, because a dialog that hides without
        // stopping the detector would pass on the first alone.
        EXPECT_EQ(!processor.pitchDetector.isListening(), row.closes);
        // Rows that leave the dialog open need this, so that the next row starts from a real
        // opening.
        tuner.close();
    }
}

TEST_F(Tuner, ScaleShowsTheZoneAndTheNeedleWhereTheReadingIs)
{
    content.openTuner();
    tuner.stopTimer();
    const auto card = tuner.getCardArea();
    // The scale has 320 pixels for 50 cents, or 6.4 per cent. 24 pixels is thus 3.75 cents: inside
    // the in-tune zone of five cents, 32 pixels, yet clear of a needle standing at the centre.
    const int zoneProbeX = juce::roundToInt(card.getCentreX() + 24);
    const int zoneProbeY = juce::roundToInt(card.getY() + 338);
    // Paints the dialog afresh on each call, so the value belongs to the tracker's state at that
    // moment.
    const auto greenAt = [&](int x, int y) { return testing::snapshot(tuner).getPixelAt(x, y).getGreen(); };

    // Has to be read before any tone is shown, as the baseline for the lit zone.
    const int dimZone = greenAt(zoneProbeX, zoneProbeY);
    ASSERT_TRUE(playUntilShown(110.0f, 45));
    for (int i = 0; i < 30; ++i)
        tuner.tracker.ease();
    EXPECT_GT(greenAt(zoneProbeX, zoneProbeY), dimZone + 40) << "the in-tune zone lights up";

    // 15 cents flat of A#2 shows the needle left of the centre, in amber.
    ASSERT_TRUE(playUntilShown(noteFrequency(46) * std::exp2(-15.0f / 1200.0f), 46));
    for (int i = 0; i < 40; ++i)
        tuner.tracker.ease();
    EXPECT_NEAR(tuner.tracker.needle, tuner.tracker.display.cents / 50.0f, 0.01f);
    // -15 / 50 = -0.3. The line above checks the easing against whatever was detected; this one
    // checks the detection, with 0.03 standing for 1.5 cents.
    EXPECT_NEAR(tuner.tracker.needle, -0.3f, 0.03f);
    const auto image = testing::snapshot(tuner);
    // -0.3 * 320 puts the needle about 96 pixels left of the centre, far enough for the centre
    // probe below to miss it.
    const int needleX = juce::roundToInt(card.getCentreX() + tuner.tracker.needle * 320.0f);
    const auto needle = image.getPixelAt(needleX, juce::roundToInt(card.getY() + 352));
    EXPECT_GT(needle.getRed(), 200);
    // White has a high red value as well, so only the gap to blue tells the two colours apart.
    EXPECT_GT(needle.getRed(), needle.getBlue() + 80) << "amber, not the white of no reading";
    const auto centre = image.getPixelAt(juce::roundToInt(card.getCentreX()), juce::roundToInt(card.getY() + 352));
    EXPECT_LT(centre.getRed(), 100) << "no needle at the centre";
    tuner.close();
}
} // namespace
} // namespace veltrane::tuner
