// Paints each card into an image many times and prints the mean time of one paint. No pass or fail: the figures
// are for the editor's idle-cost budget (two of these paints happen every 100 ms).
#include "editor/AmpHeroComponent.h"
#include "editor/AmpInfoCardComponent.h"
#include "editor/LiveStatsFooterComponent.h"
#include "editor/OutputMeterCardComponent.h"
#include "editor/OutputMeterScale.h"
#include "editor/VeltraneLookAndFeel.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/TempHome.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace
{
using Clock = std::chrono::steady_clock;

// `area` limits the paint to what a change repaints; empty means the whole component.
double microsecondsPerPaint(juce::Component& component, float scale, int repeats, const std::function<void()>& vary,
                            juce::Rectangle<int> area = {})
{
    // The image has the scaled size in whole pixels: a 230 x 280 card at 2000/1520 gets 303 x 368.
    // It is made before the clock starts, so its allocation is not counted.
    const auto size = component.getLocalBounds();
    juce::Image image(juce::Image::ARGB, juce::roundToInt(size.getWidth() * scale),
                      juce::roundToInt(size.getHeight() * scale), true);
    const auto start = Clock::now();
    for (int i = 0; i < repeats; ++i)
    {
        // Runs inside the timed loop, so the cost of setting new values is part of the mean.
        vary();
        // A new context for each paint starts without transform or clip; with a shared one the
        // scale would multiply from paint to paint.
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        // The clip is set after the scale, so the area is given in the component's own units at
        // any scale.
        if (!area.isEmpty())
            g.reduceClipRegion(area);
        component.paintEntireComponent(g, true);
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / repeats;
}
} // namespace

int main()
{
    // The path is kept so that the folder can be removed at the end.
    const auto home = veltrane::testing::useTemporaryHome();
    setenv("VELTRANE_HEADLESS", "1", 1);
    {
        juce::ScopedJuceInitialiser_GUI gui;
        veltrane::VeltraneAudioProcessor processor;
        veltrane::VeltraneLookAndFeel lookAndFeel;

        veltrane::AmpInfoCardComponent ampInfo(processor.parameters);
        veltrane::AmpHeroComponent ampHero(processor.parameters);
        veltrane::OutputMeterCardComponent output(processor.parameters);
        veltrane::LiveStatsFooterComponent footer;
        // Never put in a window; it only gives the cards one parent from which they inherit the
        // look and feel.
        juce::Component root;
        for (auto* c : std::initializer_list<juce::Component*> { &ampInfo, &ampHero, &output, &footer })
            root.addAndMakeVisible(c);
        root.setLookAndFeel(&lookAndFeel);
        ampInfo.setSize(230, 280);
        ampHero.setSize(1004, 280);
        output.setSize(230, 280);
        footer.setSize(1484, 42);

        // Moving values, so the meter and the texts change from paint to paint as they do while audio runs.
        float level = -30.0f;
        const auto moveMeters = [&] {
            // Climbs from -30 in steps of 0.7 to -0.6, the first value above -1, and the next call
            // goes back to -30. One round is 43 calls, so 300 paints see about seven rounds. The
            // level carries on from one row to the next.
            level = level > -1.0f ? -30.0f : level + 0.7f;
            output.showPeak(level);
            veltrane::MeterValues::Snapshot stats;
            stats.peakLeftDb = level;
            stats.rmsLeftDb = level - 4.0f;
            // Falls as the level rises: 1300 Hz at -30 and 1006 Hz at -0.6.
            stats.spectralCentroidHz = 1000.0f - 10.0f * level;
            footer.showStats(stats);
        };
        // For the cards that show no meter values: the same picture is painted each time.
        const auto nothing = [] {};

        std::printf("%-22s %12s %12s\n", "paint (us per paint)", "scale 1", "scale 1.32");
        const auto row = [&](const char* name, juce::Component& c, const std::function<void()>& vary) {
            const double one = microsecondsPerPaint(c, 1.0f, 300, vary);
            // 2000 / 1520 is about 1.316, shown as 1.32 in the heading.
            const double big = microsecondsPerPaint(c, 2000.0f / 1520.0f, 300, vary);
            std::printf("%-22s %12.1f %12.1f\n", name, one, big);
        };
        row("output card", output, moveMeters);
        {
            // The size must match the one given to the output card above, or the area would not
            // fit its meter. The two areas are timed as separate paints and added up, so the sum
            // holds the cost of moveMeters twice.
            const auto meter = veltrane::OutputMeterScale(230, 280).paintedArea();
            const auto readout = output.readoutLabel.getBounds();
            std::printf("%-22s %12.1f %12.1f\n", "output card, one tick",
                        microsecondsPerPaint(output, 1.0f, 300, moveMeters, meter) +
                            microsecondsPerPaint(output, 1.0f, 300, moveMeters, readout),
                        microsecondsPerPaint(output, 2000.0f / 1520.0f, 300, moveMeters, meter) +
                            microsecondsPerPaint(output, 2000.0f / 1520.0f, 300, moveMeters, readout));
        }
        row("live stats footer", footer, moveMeters);
        row("amp model card", ampInfo, nothing);
        row("amp controls card", ampHero, nothing);
        // JUCE expects no component to refer to a look and feel any more when it is destroyed.
        root.setLookAndFeel(nullptr);
    }
    // The block above has already destroyed the processor and shut JUCE down, so they no longer
    // use the folder. A failed removal does not change the exit code.
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
