// The tone summary: where it draws at the editor's size, the labels and icon row for each set of pedals, the amp
// name, the signal-chain link, and repaints asked for from another thread.
#include "ActionsTestSupport.h"

#include "editor/ToneSummaryComponent.h"
#include "editor/ToneSummaryLayout.h"
#include "editor/ToneSummaryTable.h"
#include "editor/ToneSummaryTexts.h"
#include "editor/Utf8.h"
#include "engine/ParameterIds.h"
#include "engine/VeltraneAudioProcessor.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <thread>

namespace veltrane
{
namespace
{
using R = juce::Rectangle<float>;

TEST(ToneSummaryLayout, AtTheEditorsSize)
{
    // Margins of 20 at the sides and 16 above and below give 1484 - 40 = 1444 by 110 - 32 = 78.
    // The three columns and two gaps of 12 use up the width exactly: 220 + 12 + 940 + 12 + 260 =
    // 1444.
    const auto l = ToneSummaryLayout::forSize(1484.0f, 110.0f);
    EXPECT_EQ(l.contentWidth, 1444.0f);
    EXPECT_EQ(l.contentHeight, 78.0f);
    EXPECT_EQ(l.leftColumn, R(20, 16, 220, 78));
    EXPECT_EQ(l.middleColumn, R(252, 16, 940, 78));
    EXPECT_EQ(l.rightColumn, R(1204, 16, 260, 78));
    // The chain text ends at 36 + 16 = 52, the icons start 6 below it and, being 36 high, end at
    // 94, the bottom of the content. On the right, the amp's name (180) and drawing (80) share the
    // column's 260.
    EXPECT_EQ(l.chainText, R(252, 36, 940, 16));
    EXPECT_EQ(l.iconY, 58.0f);
    EXPECT_EQ(l.iconHeight, 36.0f);
    EXPECT_EQ(l.ampName, R(1204, 36, 180, 20));
    EXPECT_EQ(l.ampDrawing, R(1384, 36, 80, 50));
    EXPECT_EQ(l.dash, R(20, 38, 220, 56));
}

TEST(ToneSummaryLayout, ASummaryTooSmallForItsMarginsHasEmptyColumns)
{
    // The margins alone need 40 by 32, so the content size is held at 0 instead of turning
    // negative and passing that on to the columns.
    const auto l = ToneSummaryLayout::forSize(30.0f, 20.0f);
    EXPECT_EQ(l.contentWidth, 0.0f);
    EXPECT_EQ(l.contentHeight, 0.0f);
    EXPECT_TRUE(l.middleColumn.isEmpty());
    EXPECT_EQ(l.iconHeight, 0.0f);
    EXPECT_EQ(l.ampDrawing.getHeight(), 0.0f);
}

struct IconCase
{
    const char* name;
    std::vector<const char*> on;
    juce::String text;
    std::vector<int> icons; // table rows, -1 for the amp
};

class SummaryStates : public ::testing::Test
{
protected:
    // Every pedal is switched off first, so a case never inherits pedals from the one before it.
    // The values are normalised: 0 is off and 1 is on.
    void switchOn(const std::vector<const char*>& ids)
    {
        for (const auto& pedal : summaryPedals)
            processor.parameters.getParameter(pedal.onParameterId)->setValueNotifyingHost(0.0f);
        for (const auto* id : ids)
            processor.parameters.getParameter(id)->setValueNotifyingHost(1.0f);
    }

    // The summary is built on the processor's parameters, so the processor has to be declared
    // first: members are destroyed in reverse, and the summary goes while the parameters still
    // exist.
    VeltraneAudioProcessor processor;
    ToneSummaryComponent summary { processor.parameters };
};

juce::String joined(std::initializer_list<const char*> labels)
{
    juce::StringArray a;
    for (const auto* l : labels)
        a.add(l);
    return a.joinIntoString(utf8(summarytext::separator));
}

TEST_F(SummaryStates, TextAndIconsPerSetOfPedals)
{
    std::vector<const char*> all;
    std::vector<int> allIcons;
    // The amp has no row in the table. It is slipped in before row summaryPedalsBeforeAmp, which
    // by the cases below falls between row 5 (DS-1) and row 6 (Chorus).
    for (std::size_t i = 0; i < summaryPedals.size(); ++i)
    {
        all.push_back(summaryPedals[i].onParameterId);
        if (i == summaryPedalsBeforeAmp)
            allIcons.push_back(SummaryIcon::amp);
        allIcons.push_back(int(i));
    }
    // Some sets name their pedals out of order, yet labels and icons come out in table order:
    // delay, chorus, overdrive gives rows 3, amp, 6, 8. The amp is drawn as soon as one pedal is
    // on, but never alone: with none on the row is empty.
    const IconCase cases[] = {
        { "none", {}, utf8(summarytext::noEffects), {} },
        { "only delay: the amp comes first", { param::delayOn }, "Delay", { -1, 8 } },
        { "gate and hall", { param::reverbOn, param::noiseGateOn }, joined({ "Gate", "Hall" }), { 0, -1, 14 } },
        { "overdrive, chorus, delay", { param::delayOn, param::chorusOn, param::overdriveOn },
          joined({ "TS9", "Chorus", "Delay" }), { 3, -1, 6, 8 } },
        { "drive pedals only: the amp comes last", { param::ds1On, param::compressorOn }, joined({ "Comp", "DS-1" }),
          { 1, 5, -1 } },
        { "all fifteen", all,
          joined({ "Gate", "Comp", "Env", "TS9", "Fuzz", "DS-1", "Chorus", "Flange", "Delay", "Phaser", "Vibe",
                   "Trem", "Rotary", "Spring", "Hall" }),
          allIcons },
    };
    const auto middle = ToneSummaryLayout::forSize(1484.0f, 110.0f).middleColumn;
    for (const auto& c : cases)
    {
        switchOn(c.on);
        EXPECT_EQ(summary.chainText(), c.text) << c.name;
        const auto row = layOutSummaryIcons(summary.activeRows(), middle);
        std::vector<int> got;
        for (std::size_t i = 0; i < row.size(); ++i)
        {
            got.push_back(row[i].pedal);
            // Items start 48 apart from the column's left edge, so the third is at 252 + 96 = 348.
            // Each has a connector to the next, except the last.
            EXPECT_EQ(row[i].x, 252.0f + 48.0f * float(i)) << c.name;
            EXPECT_EQ(row[i].connectorAfter, i + 1 < row.size()) << c.name;
        }
        EXPECT_EQ(got, c.icons) << c.name;
    }
}

TEST(SummaryIcons, ANarrowColumnCutsTheRowButKeepsTheArrowToTheCutItem)
{
    const std::vector<int> three { 0, 6, 8 }; // gate, amp, chorus, delay
    struct Case
    {
        float width;
        std::size_t drawn;
    };
    // An item fits while its right edge is at most 2 past the column's.
    for (const auto c : { Case { 10.0f, 1 }, Case { 81.0f, 1 }, Case { 82.0f, 2 }, Case { 130.0f, 3 },
                          Case { 178.0f, 4 } })
    {
        // Items are 36 wide, so the second ends at 48 + 36 = 84: a column of 82 still takes it
        // with the allowance of 2, and one of 81 does not. The third needs 130 (132 - 2) and the
        // fourth 178 (180 - 2). The first item is drawn whatever the width, even at 10.
        const auto row = layOutSummaryIcons(three, { 100.0f, 16.0f, c.width, 78.0f });
        ASSERT_EQ(row.size(), c.drawn) << c.width;
        // The last item drawn keeps its connector when others were cut after it, which shows that
        // the chain goes on. Only the complete row of four ends without one.
        EXPECT_EQ(row.back().connectorAfter, c.drawn < 4) << c.width;
    }
}

TEST_F(SummaryStates, AmpNameFollowsTheNearestChoice)
{
    const char* names[] = { "Clean Fender", "Vox AC30", "Plexi Crunch", "Modern Hi-Gain", "Fuzz Stack",
                            "Magnatone Warm" };
    auto* model = processor.parameters.getParameter(param::ampModel);
    for (int choice = 0; choice < 6; ++choice)
    {
        // The parameter takes a value from 0 to 1, so the index is converted first. The name is
        // read straight afterwards, with no messages pumped in between.
        model->setValueNotifyingHost(model->convertTo0to1(float(choice)));
        EXPECT_EQ(summary.ampName(), names[choice]) << choice;
    }
}

TEST_F(SummaryStates, OnlyTheMiddleColumnOpensTheSignalChain)
{
    int opened = 0;
    summary.onOpenSignalChain = [&] { ++opened; };
    summary.setSize(1484, 110);
    auto click = [&](float x, float y) { summary.mouseDown(testing::mouseAt(summary, x, y)); };
    click(600.0f, 60.0f);
    EXPECT_EQ(opened, 0) << "no link before the first paint";

    // Painting is what sets linkArea, and taking a snapshot paints without a window. Until then
    // the area is empty, which is why the click above opened nothing.
    summary.createComponentSnapshot(summary.getLocalBounds());
    EXPECT_EQ(summary.linkArea, R(252, 16, 940, 78));
    // Left and top edges are inside, right and bottom ones outside: the column ends at 252 + 940 =
    // 1192 and 16 + 78 = 94, so 1191.9, 93.9 opens the chain while x = 1192 or y = 94 does not.
    // The last two rows lie in the left and right columns.
    const struct
    {
        float x, y;
        int opens;
    } rows[] = { { 252.0f, 16.0f, 1 }, { 1191.9f, 93.9f, 1 }, { 1192.0f, 50.0f, 0 }, { 600.0f, 94.0f, 0 },
                 { 251.9f, 50.0f, 0 }, { 600.0f, 15.9f, 0 }, { 100.0f, 60.0f, 0 }, { 1300.0f, 60.0f, 0 } };
    for (const auto& r : rows)
    {
        opened = 0;
        click(r.x, r.y);
        EXPECT_EQ(opened, r.opens) << r.x << ", " << r.y;
    }
}

TEST_F(SummaryStates, AutomationFromAnotherThreadOnlyMarksTheSummary)
{
    summary.setSize(1484, 110);
    auto* delay = processor.parameters.getParameter(param::delayOn);
    // Joining at once means the change is complete, while this thread has dispatched no message
    // since. The mark is therefore still there to be seen, until showPendingChange takes it away.
    std::thread([delay] { delay->setValueNotifyingHost(1.0f); }).join();
    EXPECT_TRUE(summary.hasPendingChange());
    summary.showPendingChange();
    EXPECT_FALSE(summary.hasPendingChange());
    // A change on the message thread repaints at once and leaves no mark.
    delay->setValueNotifyingHost(0.0f);
    EXPECT_FALSE(summary.hasPendingChange());
    // A parameter the summary does not show leaves no mark either.
    auto* gain = processor.parameters.getParameter(param::gain);
    std::thread([gain] { gain->setValueNotifyingHost(0.9f); }).join();
    EXPECT_FALSE(summary.hasPendingChange());
}

TEST_F(SummaryStates, IconsWearTheirPedalsAccent)
{
    switchOn({ param::chorusOn });
    summary.setSize(1484, 110);
    const auto image = summary.createComponentSnapshot(summary.getLocalBounds(), true, 1.0f);
    // The chorus follows the amp: its lamp sits at the second item's centre, 4 below the icons' top.
    const auto lamp = image.getPixelAt(300 + 18, 58 + 4 + 3);
    const juce::Colour accent(summaryPedals[6].accent);
    // Each channel may be off by 24, so the lamp has to be near the accent but need not match it
    // exactly.
    EXPECT_NEAR(lamp.getRed(), accent.getRed(), 24);
    EXPECT_NEAR(lamp.getGreen(), accent.getGreen(), 24);
    EXPECT_NEAR(lamp.getBlue(), accent.getBlue(), 24);
}
} // namespace
} // namespace veltrane
