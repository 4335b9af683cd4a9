// Not a check: renders the amp, output and statistics cards to PNG files for a person to look at, with a signal
// playing and after it stops. scripts/render-cards.sh runs it; it is disabled in the normal test run.
#include "ProcessorFeed.h"

#include "editor/AmpHeroComponent.h"
#include "editor/AmpInfoCardComponent.h"
#include "editor/LiveStatsFooterComponent.h"
#include "editor/OutputMeterCardComponent.h"
#include "editor/Theme.h"
#include "editor/VeltraneLookAndFeel.h"

#include <gtest/gtest.h>

using namespace veltrane;
using veltrane::testing::ProcessorFeed;

namespace
{
// The cards where the main view puts them, over the main view's background.
struct CardsView : juce::Component
{
    explicit CardsView(VeltraneAudioProcessor& p) : ampInfo(p.parameters), ampHero(p.parameters), output(p.parameters)
    {
        for (auto* c : std::initializer_list<juce::Component*> { &ampInfo, &ampHero, &output, &footer })
            addAndMakeVisible(c);
        // After the children are in: adding a child sends no look-and-feel change, and the knobs make their value
        // boxes through the look-and-feel they see.
        setLookAndFeel(&lookAndFeel);
        setSize(1520, 800);
    }
    ~CardsView() override { setLookAndFeel(nullptr); }

    void paint(juce::Graphics& g) override
    {
        g.setGradientFill(juce::ColourGradient(Theme::backgroundTop, 0, 0, Theme::backgroundBottom, 0,
                                               (float) getHeight(), false));
        g.fillAll();
    }
    void resized() override
    {
        const int w = getWidth();
        ampInfo.setBounds(18, 78, 230, 280);
        output.setBounds(w - 248, 78, 230, 280);
        ampHero.setBounds(258, 78, w - 516, 280);
        footer.setBounds(18, 750, w - 36, 42);
    }

    VeltraneLookAndFeel lookAndFeel;
    AmpInfoCardComponent ampInfo;
    AmpHeroComponent ampHero;
    OutputMeterCardComponent output;
    LiveStatsFooterComponent footer;
};

void save(juce::Component& view, juce::Rectangle<int> area, float scale, const juce::String& name)
{
    const auto folder = juce::File(juce::SystemStats::getEnvironmentVariable("VELTRANE_RENDER_DIR", "render"));
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(view.createComponentSnapshot(area, true, scale), out);
    std::cout << file.getFullPathName() << "\n";
}

TEST(RenderCards, DISABLED_SignalAndSilence)
{
    ProcessorFeed::installExampleModel(3, "wavenet_a1_standard.nam");
    VeltraneAudioProcessor processor;
    ProcessorFeed feed(processor);
    auto& model = *processor.parameters.getParameter("amp_model");
    model.setValueNotifyingHost(model.convertTo0to1(3.0f));

    CardsView view(processor);
    const auto tick = [&] {
        const auto snapshot = processor.meterValues.snapshot();
        view.output.showPeak(snapshot.peakLeftDb);
        view.footer.showStats(snapshot);
    };

    feed.play(-6.0f, 196.0, 12, tick);
    save(view, view.getLocalBounds(), 1.0f, "cards-playing.png");
    save(view, view.ampInfo.getBounds(), 2.0f, "amp-model-card@2x.png");
    save(view, view.ampHero.getBounds(), 2.0f, "amp-controls-card@2x.png");
    save(view, view.output.getBounds(), 2.0f, "output-card-playing@2x.png");
    save(view, view.footer.getBounds(), 2.0f, "footer-playing@2x.png");

    feed.silence(20, tick);
    save(view, view.getLocalBounds(), 1.0f, "cards-silence.png");
    save(view, view.output.getBounds(), 2.0f, "output-card-silence@2x.png");
    save(view, view.footer.getBounds(), 2.0f, "footer-silence@2x.png");
}
} // namespace
