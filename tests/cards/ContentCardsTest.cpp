// The cards inside the editor: where the content puts them and that they draw with the editor's look-and-feel.
#include "editor/VeltraneAudioProcessorEditor.h"
#include "editor/VeltraneLookAndFeel.h"
#include "engine/VeltraneAudioProcessor.h"

#include <gtest/gtest.h>

using namespace veltrane;
using R = juce::Rectangle<int>;

namespace
{
struct ContentCards : ::testing::Test
{
    VeltraneAudioProcessor processor;
    VeltraneAudioProcessorEditor editor { processor };
    VeltraneEditorContent& content { *editor.getContent() };
};

TEST_F(ContentCards, CardRectanglesAtTheDesignSize)
{
    EXPECT_EQ(content.ampInfoCard.getBounds(), R(18, 78, 230, 280));
    EXPECT_EQ(content.ampHero.getBounds(), R(258, 78, 1004, 280));
    EXPECT_EQ(content.outputMeterCard.getBounds(), R(1272, 78, 230, 280));
    EXPECT_EQ(content.liveStats.getBounds(), R(18, 750, 1484, 42));
    // And the children inside them, at the sizes the cards are designed for.
    EXPECT_EQ(content.ampHero.knobs[0].getBounds(), R(32, 42, 150, 214));
    EXPECT_EQ(content.outputMeterCard.masterKnob.getBounds(), R(22, 44, 126, 172));
    EXPECT_EQ(content.ampInfoCard.descriptionLabel.getBounds(), R(14, 76, 202, 150));
}

TEST_F(ContentCards, KnobValueBoxesAreTheEditorLookAndFeels)
{
    // The knobs are built before the content joins the editor; their value boxes must still come from the editor's
    // look-and-feel (plain 11 px, no outline), not from the framework default seen while they had no parent.
    ASSERT_NE(dynamic_cast<VeltraneLookAndFeel*>(&content.ampHero.knobs[0].getLookAndFeel()), nullptr);
    for (auto& knob : content.ampHero.knobs)
        for (auto* child : knob.getChildren())
            if (auto* box = dynamic_cast<juce::Label*>(child))
            {
                EXPECT_EQ(box->getFont().getHeight(), 11.0f);
                EXPECT_EQ(box->findColour(juce::Label::outlineColourId), juce::Colours::transparentBlack);
                EXPECT_EQ(box->findColour(juce::Label::backgroundColourId), juce::Colour(0xff121216));
                EXPECT_EQ(box->getText(), juce::String(knob.getValue(), 3));
            }
}

TEST_F(ContentCards, FirstTickShowsTheMetersOfASilentProcessor)
{
    EXPECT_EQ(content.outputMeterCard.readoutLabel.getText(), "-- dB");
    content.timerCallback();
    // Nothing processed yet: the published values are still their initial ones.
    EXPECT_EQ(content.outputMeterCard.readoutLabel.getText(), "-120.0 dB");
    EXPECT_FLOAT_EQ(content.liveStats.stats.loudnessLufs, -120.0f);
}
} // namespace
