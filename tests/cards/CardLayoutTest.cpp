/*
 * Calls the layout functions with plain widths and heights, without creating any component, and
 * checks the rectangles they return. The design sizes pin exact positions. Narrower sizes check
 * the minimum widths and the point where space runs out, and a sweep over small sizes checks that
 * no rectangle turns negative.
 */
#include "editor/CardLayout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace veltrane;
using R = juce::Rectangle<int>;

namespace
{
TEST(CardLayout, AmpModelCardAtItsDesignSize)
{
    const auto l = layOutAmpInfoCard(230, 280);
    EXPECT_EQ(l.heading, R(14, 12, 202, 16));
    EXPECT_EQ(l.modelBox, R(14, 34, 202, 30));
    EXPECT_EQ(l.description, R(14, 76, 202, 150));
    EXPECT_EQ(l.brand, R(14, 234, 202, 34));
}

TEST(CardLayout, AmpControlsCardSplitsItsWidthIntoSixWholeColumns)
{
    // The side margins take 56 px, leaving 948 / 6 = 158 per column. The knob sits 4 px inside its
    // column on each side, which gives 150.
    const auto columns = layOutAmpKnobs(1004, 280);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(columns[(size_t) i].label, R(28 + 158 * i, 20, 158, 18)) << "column " << i;
        EXPECT_EQ(columns[(size_t) i].knob, R(32 + 158 * i, 42, 150, 214)) << "column " << i;
    }
    // 1000 - 56 = 944 leaves 944 / 6 = 157 with 2 px unused at the right, not spread over the columns.
    const auto odd = layOutAmpKnobs(1000, 280);
    // With the width cut to 157, the last column starts at 28 + 785 = 813 and ends at 970, 2 px
    // short of the inner edge at 972.
    EXPECT_EQ(odd[5].label, R(28 + 157 * 5, 20, 157, 18));
}

TEST(CardLayout, OutputCardAtItsDesignSize)
{
    const auto l = layOutOutputMeterCard(230, 280);
    EXPECT_EQ(l.title, R(14, 12, 202, 16));
    EXPECT_EQ(l.knob, R(22, 44, 126, 172));
    EXPECT_EQ(l.caption, R(14, 224, 142, 14));
    EXPECT_EQ(l.readout, R(14, 246, 202, 22));
}

TEST(CardLayout, NarrowOutputCardKeepsTheKnobAndCaptionWidths)
{
    // The knob is 104 px narrower than the card, as in 230 - 104 = 126, until it reaches 48 at a
    // card width of 152. Smaller cards keep that minimum, even at width 0.
    for (const int width : { 152, 100, 20, 0 })
    {
        const auto l = layOutOutputMeterCard(width, 280);
        EXPECT_EQ(l.knob.getWidth(), 48) << "width " << width;
        EXPECT_EQ(l.caption.getWidth(), 64) << "width " << width;
    }
    // One pixel above the limit the knob grows again: 153 - 104 = 49.
    EXPECT_EQ(layOutOutputMeterCard(153, 280).knob.getWidth(), 49);
}

TEST(CardLayout, FooterAtItsDesignSize)
{
    const auto l = layOutLiveStats(1484, 42);
    EXPECT_EQ(l.title, R(18, 14, 86, 14));
    // (1484 - 36 - 86) / 7 = 194.57 px per column, from x = 104 to the footer's inner right edge at 1466.
    const std::vector<int> starts { 104, 299, 493, 688, 882, 1077, 1271 };
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(l.columns[i].label.getX(), starts[i]) << "column " << i;
        EXPECT_EQ(l.columns[i].label.getY(), 14);
        EXPECT_EQ(l.columns[i].label.getHeight(), 12);
        EXPECT_EQ(l.columns[i].value.getY(), 28);
        EXPECT_EQ(l.columns[i].value.getHeight(), 14);
        // Widths are whole pixels, so this tolerance admits 195 (0.43 off) but not 194 (0.57 off).
        EXPECT_NEAR(l.columns[i].label.getWidth(), 194.57, 0.5);
    }
    EXPECT_NEAR(l.columns[6].label.getRight(), 1466, 1);
}

TEST(CardLayout, FooterNarrowerThan122LeavesTheColumnsNoWidth)
{
    // Margins and title take 36 + 86 = 122 px, so at 121 the remainder is already -1 and must be
    // cut to 0.
    for (const int width : { 121, 60, 0 })
        for (const auto& column : layOutLiveStats(width, 42).columns)
            EXPECT_EQ(column.value.getWidth(), 0) << "width " << width;
    // Here 8 px remain for seven columns, a little over 1 px each.
    EXPECT_GT(layOutLiveStats(130, 42).columns[0].value.getWidth(), 0);
}

TEST(CardLayout, CardsBelowTheirMarginsGetEmptyChildrenNotNegativeOnes)
{
    // The amp model card gives nothing any height below 24 px, the controls card no width below 56 px.
    for (const auto& r : { layOutAmpInfoCard(230, 23).heading, layOutAmpInfoCard(230, 23).modelBox,
                           layOutAmpInfoCard(230, 23).description, layOutAmpInfoCard(230, 23).brand })
        EXPECT_EQ(r.getHeight(), 0);
    for (const auto& column : layOutAmpKnobs(55, 280))
    {
        EXPECT_EQ(column.label.getWidth(), 0);
        EXPECT_EQ(column.knob.getWidth(), 0);
    }

    // The sweep runs past the 56 px and 24 px limits, so it covers sizes on both sides of them.
    for (int w = 0; w <= 80; w += 5)
        for (int h = 0; h <= 60; h += 3)
        {
            std::vector<R> all;
            const auto info = layOutAmpInfoCard(w, h);
            all.insert(all.end(), { info.heading, info.modelBox, info.description, info.brand });
            for (const auto& c : layOutAmpKnobs(w, h))
                all.insert(all.end(), { c.label, c.knob });
            const auto out = layOutOutputMeterCard(w, h);
            all.insert(all.end(), { out.title, out.knob, out.caption, out.readout });
            const auto stats = layOutLiveStats(w, h);
            all.push_back(stats.title);
            for (const auto& c : stats.columns)
                all.insert(all.end(), { c.label, c.value });
            // ASSERT ends the test at the first bad rectangle, which keeps one fault from
            // repeating for every later size.
            for (const auto& r : all)
                ASSERT_TRUE(r.getWidth() >= 0 && r.getHeight() >= 0) << w << " x " << h << ": " << r.toString();
        }
}
} // namespace
