// Draws the pedal rack and the foot switch to PNG files for looking at: scripts/render-rack.sh runs it.
#include "editor/PedalCatalogue.h"
#include "editor/PedalRackComponent.h"
#include "editor/Theme.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/TempHome.h"

#include <JuceHeader.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace
{
using namespace veltrane;

void writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    std::cout << file.getFullPathName() << "\n";
}

// The rack over the editor's background band, as the content shows it, at the given scale.
juce::Image renderRack(PedalRackComponent& rack, float scale)
{
    const int margin = 18;
    juce::Image image(juce::Image::ARGB, juce::roundToInt(float(rack.getWidth() + 2 * margin) * scale),
                      juce::roundToInt(float(rack.getHeight() + 2 * margin) * scale), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    // The content's background gradient over its full 800 height, seen through the rack's band at y 372.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff141216), 0.0f, -354.0f, juce::Colour(0xff08060a), 0.0f,
                                           446.0f, false));
    g.fillAll();
    g.setOrigin(margin, margin);
    rack.paintEntireComponent(g, false);
    return image;
}

void renderSwitches(const juce::File& dir)
{
    const float zoom = 4.0f;
    juce::Image image(juce::Image::ARGB, juce::roundToInt(4 * 110 * zoom), juce::roundToInt(34 * zoom), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(zoom));
    g.setColour(Theme::backgroundTop);
    g.fillAll();
    const std::pair<bool, juce::Button::ButtonState> states[] = { { true, juce::Button::buttonNormal },
                                                                  { false, juce::Button::buttonNormal },
                                                                  { true, juce::Button::buttonOver },
                                                                  { true, juce::Button::buttonDown } };
    int x = 6;
    for (auto [on, state] : states)
    {
        StompboxToggle toggle;
        toggle.onColour = juce::Colour(0xff6ee682);
        toggle.setBounds(0, 0, 96, 22);
        toggle.setToggleState(on, juce::dontSendNotification);
        toggle.setState(state);
        juce::Graphics::ScopedSaveState save(g);
        g.setOrigin(x, 6);
        toggle.paintEntireComponent(g, false);
        x += 110;
    }
    writePng(image, dir.getChildFile("switch-states.png"));
}
} // namespace

int main(int argc, char** argv)
{
    const auto home = veltrane::testing::useTemporaryHome();
    setenv("VELTRANE_HEADLESS", "1", 1);
    const juce::File dir(argc > 1 ? juce::String(argv[1]) : juce::File::getCurrentWorkingDirectory().getFullPathName());
    dir.createDirectory();
    {
        juce::ScopedJuceInitialiser_GUI juce;
        VeltraneAudioProcessor processor;
        std::array<EffectStripComponent, pedalCount> strips;
        PedalRackComponent rack;
        rack.setBounds(18, 372, 1484, 210);
        for (std::size_t i = 0; i < pedalCount; ++i)
        {
            const auto& pedal = pedalCatalogue()[i];
            rack.addStrip(strips[i]);
            strips[i].build(processor.parameters, pedal.onParameterId, pedal.imageData, pedal.imageSize, pedal.title);
        }
        // A few pedals on, so both states show side by side.
        for (std::size_t i : { 0u, 3u, 6u, 9u, 13u })
            processor.parameters.getParameter(pedalCatalogue()[i].onParameterId)->setValueNotifyingHost(1.0f);

        for (auto [name, position] : { std::pair { "rack-start", 0 }, { "rack-middle", 700 }, { "rack-end", 1478 } })
        {
            rack.getViewport().setViewPosition(position, 0);
            writePng(renderRack(rack, 1.0f), dir.getChildFile(juce::String(name) + ".png"));
        }
        rack.getViewport().setViewPosition(0, 0);
        writePng(renderRack(rack, 2.0f).getClippedImage({ 0, 0, 1000, 492 }), dir.getChildFile("rack-start-2x.png"));
        renderSwitches(dir);
        juce::ImageCache::releaseUnusedImages();
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return 0;
}
