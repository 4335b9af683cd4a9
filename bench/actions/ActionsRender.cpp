// Draws the editor with the link banner (not linked) and with the tone summary (linked), the banner hovered, and
// the summary for several sets of pedals and at a narrow width, to PNG files for looking at.
//   actions_render <folder>
#include "editor/ToneSummaryTable.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "engine/ParameterIds.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/TempHome.h"

#include "support/PictureFiles.h"

#include <JuceHeader.h>

#include <cstdlib>
#include <iostream>
#include <vector>

namespace
{
using namespace veltrane;
using veltrane::testing::snapshot;
using veltrane::testing::writePng;

// Leaves only the pedals in ids on: each pedal of summaryPedals is first set to 0, so nothing
// carries over from the previous picture. Each id must name an existing parameter, since the
// pointer from getParameter is used unchecked.
void switchOn(VeltraneAudioProcessor& processor, const std::vector<const char*>& ids)
{
    for (const auto& pedal : summaryPedals)
        processor.parameters.getParameter(pedal.onParameterId)->setValueNotifyingHost(0.0f);
    for (const auto* id : ids)
        processor.parameters.getParameter(id)->setValueNotifyingHost(1.0f);
}

int render(const juce::File& folder)
{
    folder.createDirectory();
    VeltraneAudioProcessor processor;
    auto editor = std::make_unique<VeltraneAudioProcessorEditor>(processor);
    editor->setSize(1520, 800);
    auto& content = *editor->getContent();
    bool ok = true;

    // Ticked by hand, because no message loop runs between these steps and a timer would not fire.
    content.timerCallback();
    ok &= writePng(snapshot(*editor), folder.getChildFile("editor-link-banner.png"));
    // The hover flag is set directly, with no mouse involved, and cleared again before the plain
    // picture.
    content.linkBanner.hovered = true;
    ok &= writePng(snapshot(content.linkBanner), folder.getChildFile("link-banner-hovered.png"));
    content.linkBanner.hovered = false;
    ok &= writePng(snapshot(content.linkBanner), folder.getChildFile("link-banner.png"));

    // Milliseconds since the epoch as text, one hour (3600000 ms) ahead, so the account does not
    // run out during the run.
    const auto expiry = juce::String(juce::Time::currentTimeMillis() + 3600000);
    processor.deviceAuth.restoreAccount({ "access", "refresh", "ana@example.com", expiry, "none", "device", "0" });
    switchOn(processor, { param::noiseGateOn, param::overdriveOn, param::chorusOn, param::delayOn, param::reverbOn });
    auto* model = processor.parameters.getParameter(param::ampModel);
    // The setter takes a value from 0 to 1, so the plain value 2 goes through the parameter's own
    // range first.
    model->setValueNotifyingHost(model->convertTo0to1(2.0f));
    content.timerCallback();
    ok &= writePng(snapshot(*editor), folder.getChildFile("editor-tone-summary.png"));

    auto& summary = content.toneSummary;
    std::vector<const char*> all;
    for (const auto& pedal : summaryPedals)
        all.push_back(pedal.onParameterId);
    // The order matters: the last row has every pedal on, and the 2x and narrow pictures further
    // down are taken in that state.
    const std::pair<const char*, std::vector<const char*>> states[] = {
        { "summary-none", {} },
        { "summary-delay-only", { param::delayOn } },
        { "summary-gate-hall", { param::noiseGateOn, param::reverbOn } },
        { "summary-all", all },
    };
    for (const auto& [name, on] : states)
    {
        switchOn(processor, on);
        ok &= writePng(snapshot(summary), folder.getChildFile(juce::String(name) + ".png"));
    }
    // The crop is in image pixels, twice the component's units: 220 pixels are 110 units high, and
    // the right-hand crop ends at 2300 + 668 = 2968, which is unit 1484.
    ok &= writePng(snapshot(summary, 2.0f).getClippedImage({ 0, 0, 1400, 220 }),
                   folder.getChildFile("summary-all-2x-left.png"));
    ok &= writePng(snapshot(summary, 2.0f).getClippedImage({ 2300, 0, 668, 220 }),
                   folder.getChildFile("summary-all-2x-right.png"));
    // Done last, as it changes the layout for whatever is drawn afterwards.
    summary.setSize(520, 110);
    ok &= writePng(snapshot(summary), folder.getChildFile("summary-all-narrow.png"));
    // The editor was built on the processor and has to go before it; content and summary refer
    // into the editor and are dead from here on.
    editor.reset();
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    // Both settings come before JUCE starts and the processor is built, so neither of them sees
    // the earlier environment.
    veltrane::testing::useTemporaryHome();
    setenv("VELTRANE_HEADLESS", "1", 1);
    if (argc != 2)
    {
        std::cerr << "usage: actions_render <folder>\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    // A relative folder is taken from the working directory; getChildFile uses an absolute path as
    // it is.
    return render(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
}
