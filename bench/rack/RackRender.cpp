// Draws the pedal rack as the editor content shows it, scrolled to the start, the middle and the end, and the foot
// switch in its four states, to PNG files for looking at.
//   rack_render <folder>
#include "editor/Theme.h"
#include "editor/VeltraneEditorContent.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/TempHome.h"

#include "support/PictureFiles.h"

#include <JuceHeader.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace
{
using namespace veltrane;
using veltrane::testing::snapshot;
using veltrane::testing::writePng;

bool renderRack(const juce::File& folder)
{
    VeltraneAudioProcessor processor;
    VeltraneEditorContent content(processor);
    content.setSize(1520, 800);
    // A few pedals on, so both states show side by side.
    for (std::size_t i : { 0u, 3u, 6u, 9u, 13u })
        processor.parameters.getParameter(pedalCatalogue()[i].onParameterId)->setValueNotifyingHost(1.0f);

    // The rack's band with the hint line under it.
    const juce::Rectangle<int> band(0, 356, 1520, 272);
    bool ok = true;
    auto& viewport = content.pedalRack.getViewport();
    for (auto [name, position] : { std::pair { "rack-start", 0 }, { "rack-middle", 700 }, { "rack-end", 1478 } })
    {
        viewport.setViewPosition(position, 0);
        ok &= writePng(content.createComponentSnapshot(band, true, 1.0f), folder.getChildFile(name + juce::String(".png")));
    }
    viewport.setViewPosition(0, 0);
    ok &= writePng(content.createComponentSnapshot({ 0, 356, 760, 272 }, true, 2.0f),
                   folder.getChildFile("rack-start-2x.png"));
    return ok;
}

bool renderSwitches(const juce::File& folder)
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
    return writePng(image, folder.getChildFile("switch-states.png"));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: rack_render <folder>\n";
        return 2;
    }
    const auto home = veltrane::testing::useTemporaryHome();
    setenv("VELTRANE_HEADLESS", "1", 1);
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    folder.createDirectory();
    bool ok = true;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ok = renderRack(folder) && renderSwitches(folder);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return ok ? 0 : 1;
}
