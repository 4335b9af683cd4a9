#include "editor/PedalCatalogue.h"
#include "editor/PedalRackComponent.h"
#include "editor/Theme.h"
#include "engine/VeltraneAudioProcessor.h"
#include "rack/PaintProbe.h"

#include <gtest/gtest.h>

#include <array>

namespace veltrane
{
namespace
{
juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, juce::Time(), position, juce::Time(), 1, false };
}

// The rack as the editor content holds it: fifteen strips in catalogue order on the processor's parameters.
struct RackFixture : ::testing::Test
{
    VeltraneAudioProcessor processor;
    std::array<EffectStripComponent, pedalCount> strips;
    PedalRackComponent rack;
    int detailOpened = -1;

    void SetUp() override
    {
        rack.setBounds(18, 372, 1484, 210);
        for (std::size_t i = 0; i < pedalCount; ++i)
        {
            const auto& pedal = pedalCatalogue()[i];
            rack.addStrip(strips[i]);
            strips[i].build(processor.parameters, pedal.onParameterId, pedal.imageData, pedal.imageSize, pedal.title);
            strips[i].onOpenDetail = [this, i] { detailOpened = int(i); };
        }
    }

    void wheel(float dx, float dy)
    {
        juce::MouseWheelDetails details {};
        details.deltaX = dx;
        details.deltaY = dy;
        auto& viewport = rack.getViewport();
        viewport.mouseWheelMove(mouseEventAt(viewport, {}), details);
    }
};

int maxAlpha(const juce::Image& image, juce::Rectangle<int> box)
{
    return testing::largest(image, box, [](juce::Colour c) { return c.getAlpha(); });
}

TEST_F(RackFixture, LaysOutFifteenStripsInOneScrollingRow)
{
    EXPECT_EQ(rack.getViewport().getBounds(), juce::Rectangle<int>(0, 0, 1484, 210));
    EXPECT_EQ(rack.getRow().getWidth(), 198 * 15 - 8);
    EXPECT_EQ(rack.getRow().getHeight(), 210);
    for (std::size_t k = 0; k < pedalCount; ++k)
    {
        EXPECT_EQ(strips[k].getBounds(), juce::Rectangle<int>(198 * int(k), 0, 190, 210)) << k;
        EXPECT_EQ(strips[k].getParentComponent(), &rack.getRow());
        EXPECT_TRUE(strips[k].isVisible());
    }
    EXPECT_EQ(rack.maxScrollPosition(), 1478);
    EXPECT_FALSE(rack.getViewport().isHorizontalScrollBarShown());
    EXPECT_FALSE(rack.getViewport().isVerticalScrollBarShown());
}

TEST_F(RackFixture, StripsAddedBeforeTheRackHasASizeAreLaidOutWhenItGetsOne)
{
    PedalRackComponent late;
    EffectStripComponent a, b;
    late.addStrip(a);
    late.addStrip(b);
    EXPECT_TRUE(a.getBounds().isEmpty());
    late.setSize(400, 120);
    EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(198, 0, 190, 120));
    EXPECT_EQ(late.getRow().getWidth(), 388);
    EXPECT_EQ(late.maxScrollPosition(), 0);
}

TEST_F(RackFixture, WheelScrollsSidewaysWithinTheRow)
{
    auto& viewport = rack.getViewport();
    wheel(0.0f, 1.0f);
    EXPECT_EQ(viewport.getViewPositionX(), 0) << "no scrolling before the start";

    wheel(0.0f, -1.0f);
    EXPECT_EQ(viewport.getViewPositionX(), 120);
    // The larger axis wins; a horizontal swipe to the left moves the view left.
    wheel(0.5f, -0.25f);
    EXPECT_EQ(viewport.getViewPositionX(), 60);
    // Equal magnitudes take the vertical delta.
    wheel(1.0f, -1.0f);
    EXPECT_EQ(viewport.getViewPositionX(), 180);
    // Fractions of a notch truncate towards zero.
    wheel(0.0f, -0.0499f);
    EXPECT_EQ(viewport.getViewPositionX(), 185);

    for (int i = 0; i < 20; ++i)
        wheel(0.0f, -1.0f);
    EXPECT_EQ(viewport.getViewPositionX(), 1478) << "stops at the last strip";
    EXPECT_EQ(viewport.getViewPositionY(), 0);

    // A resize keeps the scroll position.
    rack.setSize(1484, 210);
    EXPECT_EQ(viewport.getViewPositionX(), 1478);

    // The wheel over a pedal or its switch reaches the rack's viewport.
    juce::MouseWheelDetails details {};
    details.deltaY = 1.0f;
    strips[14].mouseWheelMove(mouseEventAt(strips[14], { 95.0f, 76.0f }), details);
    EXPECT_EQ(viewport.getViewPositionX(), 1358);
    strips[14].getToggle().mouseWheelMove(mouseEventAt(strips[14].getToggle(), { 5.0f, 5.0f }), details);
    EXPECT_EQ(viewport.getViewPositionX(), 1238);
}

TEST_F(RackFixture, EdgeFadesShowWhereMoreStripsLieBeyond)
{
    const auto fade = Theme::backgroundTop.interpolatedWith(Theme::backgroundBottom, 0.5f);
    auto edges = [this] {
        const auto image = testing::snapshot(rack);
        // Left of the first picture and right of the last visible strip, nothing else is drawn at mid height.
        return std::pair { image.getPixelAt(0, 100), image.getPixelAt(rack.getWidth() - 1, 100) };
    };

    struct Case
    {
        int position;
        bool left, right;
    };
    for (const Case c : { Case { 0, false, true }, Case { 600, true, true }, Case { 1478, true, false } })
    {
        rack.getViewport().setViewPosition(c.position, 0);
        const auto [left, right] = edges();
        EXPECT_EQ(left.getAlpha() > 0xf0, c.left) << "position " << c.position;
        EXPECT_EQ(right.getAlpha() > 0xf0, c.right) << "position " << c.position;
        if (c.left)
        {
            EXPECT_NEAR(left.getRed(), fade.getRed(), 1);
            EXPECT_NEAR(left.getGreen(), fade.getGreen(), 1);
            EXPECT_NEAR(left.getBlue(), fade.getBlue(), 1);
        }
        if (!c.right)
        {
            EXPECT_EQ(right.getAlpha(), 0);
        }
    }
}

TEST_F(RackFixture, StripPlacesPictureTitleAndSwitch)
{
    auto& strip = strips[0];
    EXPECT_EQ(strip.getToggle().getBounds(), juce::Rectangle<int>(47, 182, 96, 22));
    EXPECT_EQ(strip.getToggle().onColour, juce::Colour(0xff6ee682));

    processor.parameters.getParameter(pedalCatalogue()[0].onParameterId)->setValueNotifyingHost(1.0f);
    const auto image = testing::snapshot(strip);
    // The 436 x 818 picture fits the top 152 pixels: 81 wide, centred.
    EXPECT_EQ(maxAlpha(image, { 95, 0, 1, 152 }), 255);
    EXPECT_EQ(maxAlpha(image, { 0, 0, 50, 152 }), 0);
    EXPECT_EQ(maxAlpha(image, { 0, 152, 190, 4 }), 0) << "nothing between the picture and the title";
    EXPECT_GT(maxAlpha(image, { 0, 156, 190, 20 }), 0xc0);

    EffectStripComponent narrow;
    narrow.setSize(100, 210);
    EXPECT_EQ(narrow.getToggle().getBounds(), juce::Rectangle<int>(8, 182, 84, 22));
}

TEST_F(RackFixture, SwitchMovesTheHostParameterAndFollowsIt)
{
    struct HostListener : juce::AudioProcessorListener
    {
        std::vector<std::pair<int, float>> changes;
        void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
        {
            changes.emplace_back(index, value);
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    } host;
    processor.addListener(&host);

    for (std::size_t i = 0; i < pedalCount; ++i)
    {
        auto* parameter = processor.parameters.getParameter(pedalCatalogue()[i].onParameterId);
        auto& toggle = strips[i].getToggle();
        ASSERT_FALSE(toggle.getToggleState());

        host.changes.clear();
        toggle.setToggleState(true, juce::sendNotificationSync);
        EXPECT_EQ(parameter->getValue(), 1.0f) << pedalCatalogue()[i].title;
        ASSERT_EQ(host.changes.size(), 1u);
        EXPECT_EQ(host.changes[0].first, parameter->getParameterIndex());

        toggle.setToggleState(false, juce::sendNotificationSync);
        EXPECT_EQ(parameter->getValue(), 0.0f);

        // Automation or a preset moves the switch too.
        parameter->setValueNotifyingHost(1.0f);
        EXPECT_TRUE(toggle.getToggleState());
        parameter->setValueNotifyingHost(0.0f);
        EXPECT_FALSE(toggle.getToggleState());
    }
    processor.removeListener(&host);
}

TEST_F(RackFixture, TurningAPedalOffDimsItsPictureAndTitle)
{
    auto& strip = strips[3];
    strip.getToggle().setToggleState(true, juce::sendNotificationSync);
    const auto on = testing::snapshot(strip);
    strip.getToggle().setToggleState(false, juce::sendNotificationSync);
    const auto off = testing::snapshot(strip);

    // Picture at 40 % over nothing: alpha 255 becomes 102.
    EXPECT_EQ(on.getPixelAt(95, 76).getAlpha(), 255);
    EXPECT_NEAR(off.getPixelAt(95, 76).getAlpha(), 102, 1);
    // Title ink at alpha 0xd9 on, 0x59 off.
    EXPECT_NEAR(maxAlpha(on, { 0, 156, 190, 20 }), 0xd9, 2);
    EXPECT_NEAR(maxAlpha(off, { 0, 156, 190, 20 }), 0x59, 2);
}

TEST_F(RackFixture, PictureClicksOpenTheDetailAndSwitchClicksDoNot)
{
    auto& strip = strips[5];
    EXPECT_EQ(strip.getComponentAt(95, 76), &strip);
    EXPECT_EQ(strip.getComponentAt(95, 193), &strip.getToggle());

    strip.mouseDown(mouseEventAt(strip, { 95.0f, 76.0f }));
    EXPECT_EQ(detailOpened, 5);

    EffectStripComponent unbound;
    unbound.mouseDown(mouseEventAt(unbound, { 95.0f, 76.0f })); // no callback set: nothing happens
}

TEST_F(RackFixture, RebuildingAStripReplacesItsBinding)
{
    auto& strip = strips[0];
    const auto& other = pedalCatalogue()[1];
    strip.build(processor.parameters, other.onParameterId, other.imageData, other.imageSize, other.title);
    strip.getToggle().setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(processor.parameters.getParameter(other.onParameterId)->getValue(), 1.0f);
    EXPECT_EQ(processor.parameters.getParameter(pedalCatalogue()[0].onParameterId)->getValue(), 0.0f);
}
} // namespace
} // namespace veltrane
