#include "ProcessorFeed.h"

#include "editor/LiveStatsFooterComponent.h"
#include "editor/LiveStatsRows.h"
#include "editor/OutputMeterCardComponent.h"
#include "editor/OutputMeterScale.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "editor/VeltraneLookAndFeel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

using namespace veltrane;
using veltrane::testing::ProcessorFeed;

namespace
{
struct ExampleAmpModel
{
    ExampleAmpModel() { ProcessorFeed::installExampleModel(0); }
};

// The editor's output card and footer fed from a running processor: the content's timer step after every 100 ms
// of audio (the test calls it; nothing pumps the message loop meanwhile).
struct MetersOnCards : ::testing::Test
{
    ExampleAmpModel model;
    VeltraneAudioProcessor processor;
    ProcessorFeed feed { processor };
    VeltraneAudioProcessorEditor editor { processor };
    VeltraneEditorContent& content { *editor.getContent() };
    OutputMeterCardComponent& card { content.outputMeterCard };
    LiveStatsFooterComponent& footer { content.liveStats };
    MeterValues::Snapshot last;
    std::vector<float> holdTrace;
    size_t lastNewMaximum = 0;

    void tick()
    {
        content.timerCallback();
        last = processor.meterValues.snapshot();
        if (card.holdTicks == 15)
            lastNewMaximum = holdTrace.size();
        holdTrace.push_back(card.holdDb);
    }
    std::function<void()> ticker()
    {
        return [this] { tick(); };
    }

    juce::String footerText(size_t column) const { return liveStatsRows[column].text(footer.stats); }
};

TEST_F(MetersOnCards, ASineShowsLiveLevelsAndSilenceFallsBackToTheFloors)
{
    feed.play(-6.0f, 220.0, 10, ticker());

    // The card and the footer show exactly what the processor published.
    EXPECT_FLOAT_EQ(card.peakDb, last.peakLeftDb);
    EXPECT_EQ(card.readoutLabel.getText(), juce::String(last.peakLeftDb, 1) + " dB");
    EXPECT_GT(card.peakDb, -40.0f);
    EXPECT_LT(card.peakDb, 1.0f);
    EXPECT_GE(card.holdDb, card.peakDb);
    EXPECT_TRUE(OutputMeterScale::showsHold(card.holdDb));
    EXPECT_FLOAT_EQ(footer.stats.rmsLeftDb, last.rmsLeftDb);
    EXPECT_FLOAT_EQ(footer.stats.spectralCentroidHz, last.spectralCentroidHz);
    for (size_t column : { 0u, 1u, 2u, 3u })
        EXPECT_FALSE(footerText(column).startsWith("-inf")) << liveStatsRows[column].label;
    EXPECT_GT(last.spectralCentroidHz, 100.0f);
    const float heldPeak = card.holdDb;
    const auto harmonicWhilePlaying = footerText(6);

    // The last new maximum is held for 14 more ticks, then falls 1.5 dB per tick: 55 ticks of silence take the
    // line from 0 dB or lower below -60.
    feed.silence(55, ticker());
    EXPECT_EQ(card.readoutLabel.getText(), "-inf dB");
    ASSERT_GT(holdTrace.size(), lastNewMaximum + 16);
    EXPECT_FLOAT_EQ(holdTrace[lastNewMaximum + 14], heldPeak);
    EXPECT_FLOAT_EQ(holdTrace[lastNewMaximum + 15], heldPeak - 1.5f);
    EXPECT_FLOAT_EQ(holdTrace[lastNewMaximum + 16], heldPeak - 3.0f);
    EXPECT_FALSE(OutputMeterScale::showsHold(card.holdDb));
    EXPECT_FALSE(OutputMeterScale::isSegmentLit(0, card.peakDb));

    EXPECT_EQ(footerText(0), "-inf");
    EXPECT_EQ(footerText(1), "-inf");
    EXPECT_EQ(footerText(3), "-120.0 Lu");
    // No fundamental in silence, so the harmonic reading keeps its last value.
    EXPECT_EQ(footerText(6), harmonicWhilePlaying);
    EXPECT_LE(*std::max_element(holdTrace.begin(), holdTrace.end()), 1.0f);
}

// Paints a component into an image through the editor's look-and-feel.
juce::Image paintOf(juce::Component& component, int width, int height)
{
    VeltraneLookAndFeel lookAndFeel;
    component.setLookAndFeel(&lookAndFeel);
    component.setSize(width, height);
    juce::Image image(juce::Image::ARGB, std::max(1, width), std::max(1, height), true);
    {
        juce::Graphics g(image);
        component.paintEntireComponent(g, true);
    }
    component.setLookAndFeel(nullptr);
    return image;
}

// Cards on their own, painted through the editor's look-and-feel.
struct CardPaint : ::testing::Test
{
    VeltraneAudioProcessor processor;
    OutputMeterCardComponent card { processor.parameters };
    LiveStatsFooterComponent footer;
};

TEST_F(CardPaint, MeterSegmentsLightUpToThePeakAndTheHoldLineShows)
{
    card.peakDb = -3.0f;
    card.holdDb = -30.0f;
    const auto image = paintOf(card, 230, 280);
    const OutputMeterScale scale(230, 280);
    const auto centreOf = [&](int segment) { return scale.segmentBounds(segment).getCentre().toInt(); };

    const auto lit = image.getPixelAt(centreOf(38).x, centreOf(38).y);
    const auto dark = image.getPixelAt(centreOf(39).x, centreOf(39).y);
    const auto green = image.getPixelAt(centreOf(5).x, centreOf(5).y);
    EXPECT_GT(lit.getRed(), 0xd0);
    EXPECT_LT(lit.getGreen(), 0x50);
    EXPECT_LT(dark.getRed(), 0x30); // unlit: the red at alpha 0x1a over the dark well
    EXPECT_GT(green.getGreen(), 0xc0);
    EXPECT_LT(green.getRed(), 0x70);
    const auto hold = image.getPixelAt(179, static_cast<int>(scale.levelToY(-30.0f)) - 1); // the row the line covers fully
    EXPECT_GT(hold.getBrightness(), 0.75f);
}

TEST_F(CardPaint, CardsSmallerThanTheirDesignPaintWithoutFailing)
{
    card.peakDb = 0.0f;
    card.holdDb = -6.0f;
    footer.stats.peakLeftDb = std::numeric_limits<float>::quiet_NaN();
    for (const auto& size : { juce::Point<int>(0, 0), { 1, 1 }, { 3, 3 }, { 20, 20 }, { 60, 40 }, { 121, 42 },
                              { 230, 50 }, { 40, 300 } })
    {
        paintOf(card, size.x, size.y);
        paintOf(footer, size.x, size.y);
    }
    SUCCEED();
}
} // namespace
