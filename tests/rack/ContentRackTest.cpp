// The rack inside the editor content: where it sits and that each strip drives its own pedal.
#include "editor/VeltraneEditorContent.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
struct ContentRack : ::testing::Test
{
    VeltraneAudioProcessor processor;
    VeltraneEditorContent content { processor };

    void SetUp() override { content.setSize(1520, 800); }
};

TEST_F(ContentRack, SitsUnderTheCardsAboveTheHint)
{
    EXPECT_EQ(content.pedalRack.getBounds(), juce::Rectangle<int>(18, 372, 1484, 210));
    EXPECT_EQ(content.pedalRack.getParentComponent(), &content);
    EXPECT_TRUE(content.pedalRack.isVisible());
    // Added after the hint line, so drawn over it.
    EXPECT_GT(content.getIndexOfChildComponent(&content.pedalRack), content.getIndexOfChildComponent(&content.scrollHint));
    EXPECT_EQ(content.pedalRack.getRow().getWidth(), 2962);
    EXPECT_EQ(content.pedalRack.maxScrollPosition(), 1478);
}

TEST_F(ContentRack, EachStripClickTogglesItsOwnPedal)
{
    const auto& catalogue = pedalCatalogue();
    for (std::size_t i = 0; i < pedalCount; ++i)
    {
        auto& strip = content.effectStrips[i];
        EXPECT_EQ(strip.getBounds(), juce::Rectangle<int>(198 * int(i), 0, 190, 210)) << i;

        strip.getToggle().triggerClick();
        testing::pumpPendingMessages();
        for (std::size_t j = 0; j < pedalCount; ++j)
            EXPECT_EQ(processor.parameters.getParameter(catalogue[j].onParameterId)->getValue(), i == j ? 1.0f : 0.0f)
                << "clicked " << catalogue[i].title << ", looked at " << catalogue[j].title;

        strip.getToggle().triggerClick();
        testing::pumpPendingMessages();
        EXPECT_EQ(processor.parameters.getParameter(catalogue[i].onParameterId)->getValue(), 0.0f);
    }
}
} // namespace
} // namespace veltrane
