// Not a check: renders the editor's main view with its amp, output and statistics cards to PNG files for a person
// to look at, with a signal playing and after it stopped. scripts/render-cards.sh runs it; it is disabled in the
// normal test run.
#include "ProcessorFeed.h"

#include "editor/VeltraneAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace veltrane;
using veltrane::testing::ProcessorFeed;

namespace
{
void save(juce::Component& component, juce::Rectangle<int> area, float scale, const juce::String& name)
{
    const auto folder = juce::File(juce::SystemStats::getEnvironmentVariable("VELTRANE_RENDER_DIR", "render"));
    folder.createDirectory();
    const auto file = folder.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(component.createComponentSnapshot(area, true, scale), out);
    std::cout << file.getFullPathName() << "\n";
}

TEST(RenderCards, DISABLED_SignalAndSilence)
{
    ProcessorFeed::installExampleModel(3, "wavenet_a1_standard.nam");
    VeltraneAudioProcessor processor;
    ProcessorFeed feed(processor);
    auto& model = *processor.parameters.getParameter("amp_model");
    model.setValueNotifyingHost(model.convertTo0to1(3.0f));

    VeltraneAudioProcessorEditor editor(processor);
    auto& view = *editor.getContent();
    const auto tick = [&] { view.timerCallback(); };

    feed.play(-6.0f, 196.0, 12, tick);
    save(view, view.getLocalBounds(), 1.0f, "view-playing.png");
    save(view, view.ampInfoCard.getBounds(), 2.0f, "amp-model-card@2x.png");
    save(view, view.ampHero.getBounds(), 2.0f, "amp-controls-card@2x.png");
    save(view, view.outputMeterCard.getBounds(), 2.0f, "output-card-playing@2x.png");
    save(view, view.liveStats.getBounds(), 2.0f, "footer-playing@2x.png");

    feed.silence(20, tick);
    save(view, view.getLocalBounds(), 1.0f, "view-silence.png");
    save(view, view.outputMeterCard.getBounds(), 2.0f, "output-card-silence@2x.png");
    save(view, view.liveStats.getBounds(), 2.0f, "footer-silence@2x.png");
}
} // namespace
