// The signal chain dialog: its rows in the engine's chain order, built once, laid out in two columns, and their
// switches bound both ways to the pedals' parameters.
#include "rack/PaintProbe.h"

#include "dialogs/SignalChainModal.h"
#include "editor/VeltraneEditorContent.h"
#include "engine/ToneKeyTables.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace veltrane::ui
{
namespace
{
using R = juce::Rectangle<int>;

// Every test gets a new processor and editor content from GoogleTest, so switches flipped in one
// test cannot leak into the next. The tests act on the dialog that the content owns, not on one of
// their own.
class SignalChain : public ::testing::Test
{
protected:
    // The bounds expected in the layout test are absolute pixels for this size; another size would
    // move the centred card and all of them with it.
    SignalChain() { content.setBounds(0, 0, 1520, 800); }

    // Finds a parameter through the engine's table, not through the dialog, so a row wired to the
    // wrong effect shows up. The lookup result is dereferenced unchecked: each switchId in the
    // table must exist as a parameter.
    juce::RangedAudioParameter& switchOf(std::size_t row)
    {
        return *processor.parameters.getParameter(effectKeyTable[row].switchId);
    }

    // Normalised values in the processor's own parameter order, so two calls can be compared
    // element by element.
    std::vector<float> allValues()
    {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back(p->getValue());
        return values;
    }

    // Order matters: the content is built on the processor and chain refers into the content, so
    // they must be constructed in this order and destroyed in reverse.
    VeltraneAudioProcessor processor;
    VeltraneEditorContent content { processor };
    SignalChainModal& chain = content.signalChain;
};

TEST_F(SignalChain, RowsFollowTheChainOrderOfTheEngineAndAreBuiltOnce)
{
    const char* names[] = { "Noise Gate", "Compressor", "Envelope Filter", "Overdrive", "Fuzz Face",
                            "DS-1",       "Chorus",     "Flanger",         "Delay",     "Phaser",
                            "Univibe",    "Tremolo",    "Rotary",          "Spring Reverb", "Hall Reverb" };
    ASSERT_TRUE(chain.built);
    // Must hold before the loop, because switchOf uses the row index on effectKeyTable.
    ASSERT_EQ(chain.rows.size(), effectKeyTable.size());
    for (std::size_t i = 0; i < chain.rows.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(chain.rows[i].name, juce::String(names[i]));
        // The tone document lists the effects in the engine's order; each row switches that effect.
        switchOf(i).setValueNotifyingHost(0.0f);
        // Off and then on are both checked, since a toggle with no binding would match one of them
        // by chance. No messages are pumped in between, so the toggle has to follow within the
        // call.
        EXPECT_FALSE(chain.rows[i].toggle->getToggleState());
        switchOf(i).setValueNotifyingHost(1.0f);
        EXPECT_TRUE(chain.rows[i].toggle->getToggleState());
    }

    chain.build(processor.parameters);
    EXPECT_EQ(chain.rows.size(), 15u) << "a second build adds no rows";
    // Counting children as well as rows catches a rebuild that replaces the row list but leaves
    // extra components behind.
    EXPECT_EQ(chain.getNumChildComponents(), 16);
}

TEST_F(SignalChain, TwoColumnsOfEightAndSevenRows)
{
    // The card is 660 x 460 centred in 1520 x 800: x0 = 430, y0 = 170.
    EXPECT_EQ(chain.closeButton.getBounds(), R(1054, 180, 24, 24));
    // First and last row of each column. Rows are 40 high and a 22 high switch sits (40 - 22) / 2
    // = 9 below the row's top; row 7 starts at 234 + 7 * 40, and row 14, the seventh of the second
    // column, at 234 + 6 * 40.
    const std::pair<std::size_t, R> rows[] = {
        { 0, { 456 + 222, 234 + 9, 70, 22 } },  { 7, { 456 + 222, 234 + 280 + 9, 70, 22 } },
        { 8, { 772 + 222, 234 + 9, 70, 22 } },  { 14, { 772 + 222, 234 + 240 + 9, 70, 22 } },
    };
    for (const auto& [row, bounds] : rows)
        EXPECT_EQ(chain.rows[row].toggle->getBounds(), bounds) << row;
}

TEST_F(SignalChain, ClickingASwitchTogglesThePedalAndItsLamp)
{
    content.openSignalChain();
    ASSERT_TRUE(chain.isVisible());
    ASSERT_TRUE(chain.hasKeyboardFocus(true) || !chain.isShowing()) << "focus goes to the dialog when it can show";

    const std::size_t row = 9; // Phaser, second column
    // Starts from a known off state, so the one click below has to turn the pedal on and the first
    // snapshot shows the unlit row.
    switchOf(row).setValueNotifyingHost(0.0f);
    const auto origin = chain.getRowOrigin(row).toInt();
    const R lamp(origin.x + 2, origin.y + 15, 10, 10);
    // Ends at 21 + 187 = 208, short of the switch at 222, so the switch's own repaint cannot pass
    // for a brighter name.
    const R name(origin.x + 21, origin.y, 187, 40);
    const auto brightness = [](juce::Colour c) { return c.getRed(); };
    const auto before = testing::snapshot(chain);

    chain.rows[row].toggle->triggerClick();
    // triggerClick only posts the click; without the pump neither the parameter nor the picture
    // would have changed yet.
    testing::pumpPendingMessages();
    EXPECT_GT(switchOf(row).getValue(), 0.5f);
    const auto after = testing::snapshot(chain);
    EXPECT_GT(testing::largest(after, lamp, brightness), testing::largest(before, lamp, brightness) + 60);
    EXPECT_GT(testing::largest(after, name, brightness), testing::largest(before, name, brightness) + 60);

    // The rack's switch, or automation, moves the dialog's switch through the same parameter.
    switchOf(row).setValueNotifyingHost(0.0f);
    EXPECT_FALSE(chain.rows[row].toggle->getToggleState());
}

TEST_F(SignalChain, OpeningAndClosingChangeNoParameter)
{
    // Taken before the first opening, so a binding that writes its value back when the dialog
    // opens or closes would show in the final comparison.
    const auto values = allValues();
    content.openSignalChain();
    chain.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(chain.isVisible());
    content.openSignalChain();
    chain.closeButton.triggerClick();
    testing::pumpPendingMessages();
    EXPECT_FALSE(chain.isVisible());
    EXPECT_EQ(allValues(), values);
}
} // namespace
} // namespace veltrane::ui
