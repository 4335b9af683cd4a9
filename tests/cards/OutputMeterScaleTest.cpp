/*
 * Checks the numbers behind the output meter: how a level in dB becomes a y position, which
 * segments light up, and how the peak hold rises, waits and falls. The scale tests work on plain
 * geometry computed from a card size and paint nothing. The PeakHold tests run a list of peaks
 * through holdTrace, which carries the hold level and its tick count from one peak to the next, so
 * the order of the peaks decides the result.
 */
#include "editor/OutputMeterScale.h"
#include "editor/PeakHold.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace veltrane;

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(OutputMeterScale, WellAndPositionsAtTheDesignSize)
{
    const OutputMeterScale scale(230, 280);
    EXPECT_EQ(scale.well(), juce::Rectangle<float>(172, 40, 14, 196));
    // The scale is linear: 60 dB over 196 px, about 3.27 px per dB, so -30 dB lands at 40 + 98 =
    // 138.
    EXPECT_FLOAT_EQ(scale.levelToY(0.0f), 40.0f);
    EXPECT_FLOAT_EQ(scale.levelToY(-30.0f), 138.0f);
    EXPECT_FLOAT_EQ(scale.levelToY(-60.0f), 236.0f);
    // Out of range and broken levels stay on the well.
    EXPECT_FLOAT_EQ(scale.levelToY(6.0f), 40.0f);
    EXPECT_FLOAT_EQ(scale.levelToY(-90.0f), 236.0f);
    EXPECT_FLOAT_EQ(scale.levelToY(nan), 236.0f);
    EXPECT_EQ(scale.markBounds(-6), juce::Rectangle<int>(189, 55, 26, 10)); // y(-6) - 5 = 54.6
}

TEST(OutputMeterScale, SegmentColoursByBand)
{
    int green = 0, amber = 0, red = 0;
    for (int i = 0; i < OutputMeterScale::numSegments; ++i)
    {
        const auto c = OutputMeterScale::segmentColour(i).getARGB();
        green += c == 0xff5adc6e;
        amber += c == 0xfff0be3c;
        red += c == 0xffe83c3c;
    }
    // Green -60 to -13.5 dB, amber -12 to -4.5 dB, red the two from -3 dB.
    EXPECT_EQ(green, 32);
    EXPECT_EQ(amber, 6);
    EXPECT_EQ(red, 2);
    // Counts alone would not show the order. Segment i stands for -60 + 1.5 * i dB: 31 is -13.5,
    // 32 is -12 and 38 is -3.
    EXPECT_EQ(OutputMeterScale::segmentColour(31).getARGB(), 0xff5adc6eu);
    EXPECT_EQ(OutputMeterScale::segmentColour(32).getARGB(), 0xfff0be3cu);
    EXPECT_EQ(OutputMeterScale::segmentColour(38).getARGB(), 0xffe83c3cu);
}

TEST(OutputMeterScale, LitSegmentsFollowThePeak)
{
    const auto litCount = [](float peak) {
        int lit = 0;
        for (int i = 0; i < OutputMeterScale::numSegments; ++i)
            lit += OutputMeterScale::isSegmentLit(i, peak);
        return lit;
    };
    EXPECT_EQ(litCount(-120.0f), 0);
    EXPECT_EQ(litCount(-60.5f), 0);
    // A segment lights once the peak reaches its own level, so -60 lights segment 0 and -3 lights
    // 0 to 38.
    EXPECT_EQ(litCount(-60.0f), 1);
    EXPECT_EQ(litCount(-3.0f), 39); // only the top segment stays dark
    EXPECT_EQ(litCount(3.0f), 40);
    EXPECT_EQ(litCount(nan), 0);
}

TEST(OutputMeterScale, SegmentsStackInsideTheWellWithAGap)
{
    const OutputMeterScale scale(230, 280);
    for (int i = 0; i < OutputMeterScale::numSegments; ++i)
    {
        const auto s = scale.segmentBounds(i);
        EXPECT_TRUE(scale.well().contains(s)) << "segment " << i;
        EXPECT_NEAR(s.getHeight(), 196.0f / 40.0f - 1.0f, 1.0e-3f);
        if (i > 0)
        {
            // Index 0 is at the bottom, so the segment before lies below, its top edge 1 px under
            // this one's bottom edge.
            EXPECT_NEAR(scale.segmentBounds(i - 1).getY() - s.getBottom(), 1.0f, 1.0e-3f) << "segment " << i;
        }
    }
}

TEST(OutputMeterScale, PaintedAreaHoldsEverythingTheMeterDraws)
{
    const OutputMeterScale scale(230, 280);
    const auto area = scale.paintedArea().toFloat();
    EXPECT_TRUE(area.contains(scale.well()));
    // A hold line starts 1 px above its level (137 for 138 at -30 dB), so near 0 dB it can stick
    // out over the well's top.
    for (const float db : { 0.0f, -59.9f, 6.0f })
        EXPECT_TRUE(area.contains(scale.holdBounds(db))) << db;
    for (const int db : OutputMeterScale::marksDb)
        EXPECT_TRUE(area.contains(scale.markBounds(db).toFloat())) << db;
}

TEST(OutputMeterScale, HoldLineOnlyAboveTheFloor)
{
    EXPECT_FALSE(OutputMeterScale::showsHold(-60.0f));
    EXPECT_TRUE(OutputMeterScale::showsHold(-59.9f));
    EXPECT_FALSE(OutputMeterScale::showsHold(nan));
    EXPECT_EQ(OutputMeterScale(230, 280).holdBounds(-30.0f), juce::Rectangle<float>(172, 137, 14, 1.6f));
}

TEST(OutputMeterScale, ShortCardHasNoWell)
{
    for (const int height : { 0, 3, 20, 50 })
    {
        const OutputMeterScale scale(230, height);
        EXPECT_FALSE(scale.hasWell()) << "height " << height;
        EXPECT_GE(scale.well().getHeight(), 0.0f);
        // With an empty well, 0 / 40 minus the 1 px gap would give a height of -1, so the height
        // has to stop at zero.
        EXPECT_GE(scale.segmentBounds(0).getHeight(), 0.0f);
    }
    EXPECT_TRUE(OutputMeterScale(230, 90).hasWell());
}

std::vector<float> holdTrace(const std::vector<float>& peaks)
{
    float hold = -120.0f;
    int ticks = 0;
    std::vector<float> trace;
    for (const float peak : peaks)
    {
        PeakHold::advance(PeakHold::usableLevel(peak), hold, ticks);
        trace.push_back(hold);
    }
    return trace;
}

TEST(PeakHold, HoldsANewMaximumFor14TicksThenFallsToThePeak)
{
    std::vector<float> peaks { -6.0f };
    peaks.resize(20, -10.0f);
    const auto trace = holdTrace(peaks);
    // Tick 0 sets the hold and ticks 1 to 14 keep it. Then it drops 1.5 dB a tick: -7.5, -9, and
    // instead of -10.5 it stops at -10.
    for (size_t i = 0; i <= 14; ++i)
        EXPECT_FLOAT_EQ(trace[i], -6.0f) << "tick " << i;
    EXPECT_FLOAT_EQ(trace[15], -7.5f);
    EXPECT_FLOAT_EQ(trace[16], -9.0f);
    EXPECT_FLOAT_EQ(trace[17], -10.0f); // never below the current peak
    EXPECT_FLOAT_EQ(trace[19], -10.0f);
}

TEST(PeakHold, AHigherPeakDuringTheFallHoldsAgain)
{
    std::vector<float> peaks(16, -140.0f);
    peaks[0] = -6.0f;
    peaks.push_back(-3.0f);
    // The new maximum sits at index 16 and 14 more ticks follow, so trace.back() is index 30, the
    // last tick before that hold would start to fall.
    peaks.resize(peaks.size() + 14, -140.0f);
    const auto trace = holdTrace(peaks);
    EXPECT_FLOAT_EQ(trace[15], -7.5f);
    EXPECT_FLOAT_EQ(trace[16], -3.0f);
    EXPECT_FLOAT_EQ(trace.back(), -3.0f);
}

TEST(PeakHold, BrokenLevelsCountAsSilence)
{
    // Infinity let through as a maximum would never come down, since taking 1.5 dB from it leaves
    // infinity.
    const auto trace = holdTrace({ -6.0f, std::numeric_limits<float>::infinity(), nan });
    EXPECT_FLOAT_EQ(trace[1], -6.0f);
    EXPECT_FLOAT_EQ(trace[2], -6.0f);
    EXPECT_FLOAT_EQ(PeakHold::usableLevel(nan), -140.0f);
}
} // namespace
