// The link banner: its three lines at the editor's size and when squeezed, the hover look, and which clicks count.
#include "ActionsTestSupport.h"

#include "editor/LinkBannerComponent.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
using ui::LinkBannerComponent;
using ui::LinkBannerLayout;
using I = juce::Rectangle<int>;

TEST(LinkBannerLayout, LinesAtTheEditorsSizeAndSqueezed)
{
    // The card is the bounds less 1 on each side, and the text starts another 28 in and 18 down: 1
    // + 28 = 29, leaving 1484 - 2 * 29 = 1426 across. The lines stack from 19: the title ends at
    // 39, a gap of 6 puts the invitation at 45, and the promise follows directly at 64.
    const auto full = LinkBannerLayout::forSize(1484, 110);
    EXPECT_EQ(full.card, juce::Rectangle<float>(1, 1, 1482, 108));
    EXPECT_EQ(full.title, I(29, 19, 1426, 20));
    EXPECT_EQ(full.invitation, I(29, 45, 1426, 19));
    EXPECT_EQ(full.promise, I(29, 64, 1426, 18));

    // Insets of 19 at top and bottom leave 40 - 38 = 2 for text. The title takes what there is,
    // and the lines below it end up with no height rather than a negative one.
    const auto low = LinkBannerLayout::forSize(1484, 40);
    EXPECT_EQ(low.title, I(29, 19, 1426, 2));
    EXPECT_EQ(low.invitation.getHeight(), 0);
    EXPECT_EQ(low.promise.getHeight(), 0);

    // Here the insets exceed the size both ways (20 - 58 and 10 - 38), so both results must stop
    // at 0.
    const auto tiny = LinkBannerLayout::forSize(20, 10);
    EXPECT_EQ(tiny.title.getWidth(), 0);
    EXPECT_EQ(tiny.title.getHeight(), 0);
}

TEST(LinkBanner, HoverLightensTheCardAndTurnsTheOutlineToTheAccent)
{
    // The step depends on the colour: 12 per channel from 0x22, but 13 from the darker 0x10.
    // Adding a fixed amount could not satisfy both rows.
    EXPECT_EQ(LinkBannerComponent::brightened(juce::Colour(0xff222026)), juce::Colour(0xff2e2c32));
    EXPECT_EQ(LinkBannerComponent::brightened(juce::Colour(0xff100e12)), juce::Colour(0xff1d1b1f));

    LinkBannerComponent banner;
    banner.setSize(1484, 110);
    EXPECT_EQ(banner.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::PointingHandCursor));
    // Drawn at scale 1, so a pixel in the picture has the same coordinates as in the component.
    auto picture = [&banner] { return banner.createComponentSnapshot(banner.getLocalBounds(), true, 1.0f); };
    // An outline pixel, and the card's fill below the text.
    const auto normal = picture();
    banner.mouseEnter(testing::mouseAt(banner, 10, 10));
    EXPECT_TRUE(banner.hovered);
    const auto lit = picture();
    const auto fill = normal.getPixelAt(1400, 90), litFill = lit.getPixelAt(1400, 90);
    EXPECT_GT(litFill.getRed(), fill.getRed());
    EXPECT_GT(litFill.getGreen(), fill.getGreen());
    EXPECT_GT(litFill.getBlue(), fill.getBlue());
    // The accent at full strength against the gold at three quarters.
    EXPECT_GT(lit.getPixelAt(700, 1).getRed(), normal.getPixelAt(700, 1).getRed() + 20);
    banner.mouseExit(testing::mouseAt(banner, -5, 10));
    EXPECT_FALSE(banner.hovered);
    EXPECT_EQ(picture().getPixelAt(700, 1), normal.getPixelAt(700, 1));
}

TEST(LinkBanner, OnlyACompletedClickOnTheBannerCounts)
{
    LinkBannerComponent banner;
    banner.setSize(1484, 110);
    banner.mouseUp(testing::mouseAt(banner, 100, 50)); // no callback yet: nothing to call
    int clicks = 0;
    banner.onClick = [&clicks] { ++clicks; };
    // The left and top edges belong to the banner, the right and bottom ones do not: 0, 0 counts,
    // while x = 1484 and y = 110 are already outside. A drag does not count even when it ends
    // inside.
    const struct
    {
        float x, y;
        bool dragged;
        int clicks;
    } rows[] = { { 100, 50, false, 1 }, { 0, 0, false, 1 }, { 100, 50, true, 0 }, { 1484, 50, false, 0 },
                 { 100, 110, false, 0 }, { -3, 50, false, 0 } };
    for (const auto& r : rows)
    {
        clicks = 0;
        banner.mouseUp(testing::mouseAt(banner, r.x, r.y, r.dragged));
        EXPECT_EQ(clicks, r.clicks) << r.x << ", " << r.y << (r.dragged ? " dragged" : "");
    }
}
} // namespace
} // namespace veltrane
