// The overlay behaviour every editor dialog shares: it owns the whole view's clicks, closes on a press outside its
// card or a bare Escape, is shown and hidden rather than rebuilt, and paints the card look.
#include "DialogTestSupport.h"

#include "dialogs/OverlayDialog.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
using testing::pressAt;

struct SampleDialog : ui::OverlayDialog
{
    SampleDialog() : OverlayDialog(620, 486)
    {
        addAndMakeVisible(field);
        setBounds(0, 0, 1520, 800);
        field.setBounds(getCardBounds().reduced(40, 200));
    }
    void paint(juce::Graphics& g) override { paintCardLook(g); }
    juce::TextEditor field;
};

class Overlay : public ::testing::Test
{
protected:
    Overlay()
    {
        view.setBounds(0, 0, 1520, 800);
        view.setVisible(true);
        view.addAndMakeVisible(beneath);
        beneath.setBounds(view.getLocalBounds());
        view.addChildComponent(dialog);
        dialog.open();
    }
    juce::Component view;
    juce::Component beneath;
    SampleDialog dialog;
};

TEST_F(Overlay, CardIsCentredWithItsCloseButtonInTheCorner)
{
    EXPECT_EQ(dialog.getCardBounds(), juce::Rectangle<int>(450, 157, 620, 486));
    EXPECT_EQ(dialog.getCloseButtonBounds(), juce::Rectangle<int>(1034, 167, 24, 24));
    dialog.setSize(961, 505); // odd sizes halve as integers
    EXPECT_EQ(dialog.getCardBounds().getPosition(), juce::Point<int>(480 - 310, 252 - 243));
}

TEST_F(Overlay, OpenDialogTakesEveryClickOfTheView)
{
    ASSERT_TRUE(dialog.isVisible());
    for (auto point : { juce::Point<int> { 5, 5 }, { 760, 400 }, { 1515, 795 }, { 460, 170 } })
    {
        auto* hit = view.getComponentAt(point);
        EXPECT_TRUE(hit == &dialog || dialog.isParentOf(hit)) << point.toString();
    }
    EXPECT_TRUE(dialog.getWantsKeyboardFocus());
}

TEST_F(Overlay, PressOutsideTheCardClosesAndInsideDoesNot)
{
    const struct
    {
        juce::Point<int> where;
        bool closes;
    } rows[] = {
        { { 10, 10 }, true },     { { 449, 400 }, true },  { { 1070, 400 }, true }, { { 760, 156 }, true },
        { { 760, 643 }, true },   { { 450, 157 }, false }, { { 760, 400 }, false }, { { 1069, 642 }, false },
    };
    for (const auto& row : rows)
    {
        dialog.open();
        dialog.mouseDown(pressAt(dialog, row.where));
        EXPECT_EQ(!dialog.isVisible(), row.closes) << row.where.toString();
    }
}

TEST_F(Overlay, OnlyABareEscapeCloses)
{
    const struct
    {
        int key;
        int modifiers;
        bool closes;
    } rows[] = {
        { juce::KeyPress::escapeKey, 0, true },
        { juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, false },
        { juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, false },
        { juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, false },
        { juce::KeyPress::returnKey, 0, false },
        { 'w', juce::ModifierKeys::ctrlModifier, false },
    };
    for (const auto& row : rows)
    {
        dialog.open();
        const bool used = dialog.keyPressed(juce::KeyPress(row.key, juce::ModifierKeys(row.modifiers), 0));
        EXPECT_EQ(used, row.closes) << row.key << " " << row.modifiers;
        EXPECT_EQ(!dialog.isVisible(), row.closes) << row.key << " " << row.modifiers;
    }
}

TEST_F(Overlay, ClosingHidesTheSameDialogAndKeepsWhatItHolds)
{
    dialog.field.setText("half typed", false);
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.getParentComponent(), &view);
    dialog.open();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(view.getIndexOfChildComponent(&dialog), view.getNumChildComponents() - 1); // in front
    EXPECT_EQ(dialog.field.getText(), "half typed");
}

TEST_F(Overlay, PaintsTheDimmedViewAndTheCardGradient)
{
    const auto image = dialog.createComponentSnapshot(dialog.getLocalBounds(), true, 1.0f);
    // The view: black at alpha 0xb8 over nothing.
    EXPECT_EQ(image.getPixelAt(5, 5).getAlpha(), 0xb8);
    EXPECT_EQ(image.getPixelAt(5, 5).getRed(), 0);
    // The card runs from its top colour to its bottom colour.
    const auto top = image.getPixelAt(760, 160);
    const auto bottom = image.getPixelAt(760, 638);
    EXPECT_TRUE(testing::near(top, Theme::panelTop, 3)) << top.toDisplayString(true);
    EXPECT_TRUE(testing::near(bottom, Theme::panelBottom, 3)) << bottom.toDisplayString(true);
    // Below the card its shadow darkens the dimmed view further than beside it.
    EXPECT_GT(image.getPixelAt(760, 650).getAlpha(), image.getPixelAt(5, 400).getAlpha());
}
} // namespace
} // namespace veltrane

#ifdef VELTRANE_DIALOG_RENDER
namespace veltrane
{
namespace
{
// Focus, typed keys and presses through a real window's peer, on a private Xvfb screen, through the renderer.
TEST(OverlayRealWindow, DialogHoldsFocusAndTheViewBeneathGetsNoPress)
{
    juce::ChildProcess check;
    ASSERT_TRUE(check.start(juce::StringArray { VELTRANE_DIALOG_RENDER, "window-check" }));
    const auto output = check.readAllProcessOutput();
    if (output.contains("Xvfb did not start"))
        GTEST_SKIP() << "no Xvfb on this machine";
    EXPECT_EQ(check.getExitCode(), 0u) << output;
    EXPECT_FALSE(output.contains(": NO")) << output;
    EXPECT_TRUE(output.contains("escape typed into the title closes it: yes")) << output;
}
} // namespace
} // namespace veltrane
#endif
