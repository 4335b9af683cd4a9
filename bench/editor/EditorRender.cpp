// Renders the editor to PNG files for looking at: component snapshots without a display, and the editor in a real
// window on a private Xvfb screen of a given size. Used by scripts/render-editor.sh.
//
//   editor_render snapshots <folder>
//   editor_render window <width> <height> <file.png>
//   editor_render menu standalone|vst3 <file.png>
#include "LookShowcase.h"
#include "MenuPicture.h"

#include "PrivateScreen.h"
#include "editor/GenerateToast.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "editor/VeltraneLookAndFeel.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"
#include "support/VirtualDisplay.h"

#include "support/PictureFiles.h"

#include <JuceHeader.h>

#include <cstdio>
#include <cstdlib>

using namespace veltrane;
using veltrane::testing::snapshot;
using veltrane::testing::writePng;

namespace
{
// The header has no background of its own; it is shown on the content's.
juce::Image headerBand(juce::Component& content) { return snapshot(content).getClippedImage({ 0, 0, 1520, 72 }); }

// Moves each toast among the parent's children on by the given number of ticks. Stopping its timer
// first means that only these calls advance it, so the picture shows a known moment.
void tickToasts(juce::Component& parent, int ticks)
{
    for (int i = 0; i < ticks; ++i)
        for (auto* child : parent.getChildren())
            if (auto* toast = dynamic_cast<ui::GenerateToast*>(child))
            {
                toast->stopTimer();
                toast->timerCallback();
            }
}

// Works through one editor from state to state, so the order of the steps matters: the header
// keeps what earlier steps set. The update notice gets a fresh editor for that reason.
int snapshots(const juce::File& folder)
{
    folder.createDirectory();
    VeltraneAudioProcessor processor;
    auto editor = std::make_unique<VeltraneAudioProcessorEditor>(processor);
    auto& content = *editor->getContent();
    bool ok = true;

    // All three keep the shape of 1520 x 800, a ratio of 1.9: 960 / 1.9 is 505 and 2000 / 1.9 is
    // 1053, both rounded.
    for (auto [w, h] : { std::pair { 1520, 800 }, { 960, 505 }, { 2000, 1053 } })
    {
        editor->setSize(w, h);
        const auto name = "editor-" + juce::String(w) + "x" + juce::String(h) + ".png";
        ok &= writePng(snapshot(*editor), folder.getChildFile(name));
    }
    // Back to full size after the 2000 pixel wide picture, for the pictures that follow.
    editor->setSize(1520, 800);

    auto& header = content.header;
    ok &= writePng(headerBand(content), folder.getChildFile("header-muted.png"));
    // The picture before this one shows the state a new processor starts in. The flag is changed
    // on the processor, and the tick lets the content take it over.
    processor.inputMute.muted = false;
    content.timerCallback();
    ok &= writePng(headerBand(content), folder.getChildFile("header-live.png"));
    // Pretends that a take is being recorded, the condition under which the click on the mute
    // button below is refused.
    content.isTakeRecording = [] { return true; };
    content.timerCallback();
    // Delayed work is dropped, so the refusal is not taken down again before its picture.
    header.scheduleAfter = [](int, std::function<void()>) {};
    header.muteButton.triggerClick();
    // The click is only posted by triggerClick, so it has not happened until messages are pumped.
    testing::pumpMessagesFor(20);
    ok &= writePng(headerBand(content), folder.getChildFile("header-refusal.png"));
    header.setPresetName("Plexi Crunch (Custom)");
    header.updateButton.setButtonText("UPDATE 1.6.0");
    header.updateButton.setVisible(true);
    header.dismissUpdateButton.setVisible(true);
    // Showing a button does not lay out its parent, so the header is laid out again to make room
    // for the two new ones.
    header.resized();
    ok &= writePng(headerBand(content), folder.getChildFile("header-update.png"));

    ui::GenerateToast::show(content, "Loaded from web", "Plexi Crunch", ui::GenerateToast::amber);
    tickToasts(content, 15);
    ok &= writePng(snapshot(*editor), folder.getChildFile("editor-toast-amber.png"));
    ui::GenerateToast::show(content, "Load failed", "A preset arrived from the web but failed to apply.",
                            ui::GenerateToast::red);
    tickToasts(content, 15);
    // The crop ends at 1100 + 420 = 1520, the right edge of the content.
    ok &= writePng(snapshot(content).getClippedImage({ 1100, 0, 420, 130 }),
                   folder.getChildFile("toast-red.png"));
    // The title goes through fromUTF8 because its dash is three bytes long; a plain char pointer
    // is meant for ASCII text only. Both texts are longer than the toast has room for, to show how
    // they are cut.
    ui::GenerateToast::show(content,
                            juce::String::fromUTF8("Veltrane 1.6.0 is available \xe2\x80\x94 a long title that ends "
                                                   "in an ellipsis"),
                            "A newer version is ready to download. This second line is long enough to wrap twice "
                            "and squeeze into the two lines.",
                            ui::GenerateToast::blue);
    tickToasts(content, 15);
    ok &= writePng(snapshot(content).getClippedImage({ 1100, 0, 420, 130 }),
                   folder.getChildFile("toast-blue.png"));

    {
        // The update notice as the release check hands it to a fresh editor: header buttons and its toast.
        VeltraneAudioProcessor offered;
        // Declared after its processor, so it is destroyed first when the block ends.
        auto other = std::make_unique<VeltraneAudioProcessorEditor>(offered);
        other->setSize(1520, 800);
        auto& otherContent = *other->getContent();
        otherContent.showUpdateAvailable({ "1.6.0", "https://releases.example.com/veltrane/1.6.0", false });
        tickToasts(otherContent, 15);
        ok &= writePng(snapshot(otherContent).getClippedImage({ 560, 0, 960, 130 }),
                       folder.getChildFile("update-notice.png"));
    }

    {
        // The look and feel is declared first so that it outlives the showcase, which also lets go
        // of it before the block ends.
        VeltraneLookAndFeel look;
        bench::LookShowcase showcase;
        showcase.setLookAndFeel(&look);
        showcase.setSize(720, 200);
        ok &= writePng(snapshot(showcase), folder.getChildFile("look-and-feel.png"));
        showcase.setLookAndFeel(nullptr);
    }
    editor.reset();
    return ok ? 0 : 1;
}

int window(int width, int height, const juce::File& file)
{
    // The screen must be up and entered before JUCE starts, since JUCE connects to the display as
    // it is initialised.
    testing::VirtualDisplay display(width, height);
    if (!bench::enterPrivateScreen(display))
        return 1;
    juce::ScopedJuceInitialiser_GUI gui;
    int rc = 1;
    {
        VeltraneAudioProcessor processor;
        // No size is set here, unlike in the snapshots: the printed line shows the size that the
        // editor has on a screen of this size.
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0);
        editor->setVisible(true);
        // Leaves time for the window to be mapped and painted before the screen is grabbed.
        testing::pumpMessagesFor(1500);
        std::printf("screen %d x %d: editor %d x %d\n", width, height, editor->getWidth(), editor->getHeight());
        rc = bench::grabScreen(display, file) ? 0 : 1;
        // The processor keeps track of an editor made by createEditorIfNeeded, so it is told
        // before the editor goes.
        processor.editorBeingDeleted(editor.get());
        editor.reset();
    }
    return rc;
}
} // namespace

// Only the snapshots mode starts JUCE here; the window mode does so itself, after its screen
// exists. Returns 2 for arguments that fit no mode.
int main(int argc, char** argv)
{
    testing::useTemporaryHome();
    setenv("VELTRANE_HEADLESS", "1", 1);
    const juce::String mode = argc > 1 ? argv[1] : "";
    if (mode == "snapshots" && argc == 3)
    {
        // No display, and one the framework's fallback to ":0.0" cannot find either.
        setenv("DISPLAY", ":65000", 1);
        juce::ScopedJuceInitialiser_GUI gui;
        return snapshots(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    }
    // atoi gives 0 for text that is not a number, so the width and height are passed on unchecked.
    if (mode == "window" && argc == 5)
        return window(std::atoi(argv[2]), std::atoi(argv[3]),
                      juce::File::getCurrentWorkingDirectory().getChildFile(argv[4]));
    // Any word other than "standalone" asks for the other kind of menu.
    if (mode == "menu" && argc == 4)
        return bench::menuPicture(juce::String(argv[2]) == "standalone",
                                  juce::File::getCurrentWorkingDirectory().getChildFile(argv[3]));
    std::fprintf(stderr, "usage: editor_render snapshots <folder> | window <width> <height> <file.png> | menu "
                         "standalone|vst3 <file.png>\n");
    return 2;
}
