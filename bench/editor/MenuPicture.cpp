#include "MenuPicture.h"

#include "PrivateScreen.h"
#include "X11Windows.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "engine/VeltraneAudioProcessor.h"
#include "support/MessagePump.h"
#include "support/VirtualDisplay.h"

#include <JuceHeader.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace veltrane::bench
{
int menuPicture(bool standalone, const juce::File& file)
{
    testing::VirtualDisplay display(1520, 800);
    if (!enterPrivateScreen(display))
        return 1;
    juce::ScopedJuceInitialiser_GUI gui;
    int rc = 1;
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                : juce::AudioProcessor::wrapperType_VST3);
        VeltraneAudioProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        const auto expiry = juce::String(juce::Time::currentTimeMillis() + 3600000);
        processor.deviceAuth.restoreAccount({ "access", "refresh", "ana@example.com", expiry, "none", "d", "0" });

        const std::string title = "Veltrane menu picture";
        auto editor = std::make_unique<VeltraneAudioProcessorEditor>(processor);
        editor->setName(title);
        editor->setSize(1520, 800);
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0);
        editor->setVisible(true);
        auto& content = *editor->getContent();
        content.showUpdateAvailable({ "1.6.0", "https://releases.example.com/veltrane/1.6.0", false });
        testing::pumpMessagesFor(800);

        // A user's click on the gear, sent from another thread while this one runs the message loop.
        const auto gear = content.header.settingsButton.getScreenBounds().getCentre();
        std::atomic<bool> clicked { false };
        bool opened = false;
        std::thread clicker([&] {
            opened = testing::clickOpensWindow(display.name(), title, gear.x, gear.y, std::chrono::seconds(5));
            clicked = true;
        });
        testing::pumpMessagesUntil([&] { return clicked.load(); }, 10000);
        clicker.join();
        testing::pumpMessagesFor(500);
        std::printf("gear click %s the menu\n", opened ? "opened" : "did not open");

        rc = grabScreen(display, file) ? 0 : 1;
        juce::PopupMenu::dismissAllActiveMenus();
        testing::pumpMessagesFor(100);
        editor.reset();
    }
    return rc;
}
} // namespace veltrane::bench
