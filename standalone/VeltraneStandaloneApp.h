#pragma once

#include <JuceHeader.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "standalone/QuitSignalWatcher.h"

#include <memory>

// The standalone program: one processor inside the framework's standalone window, or inside a bare plug-in holder
// when there is no display to put a window on.
class VeltraneStandaloneApp : public juce::JUCEApplication
{
public:
    VeltraneStandaloneApp();
    ~VeltraneStandaloneApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;
    void suspended() override;
    void resumed() override;
    void unhandledException(const std::exception* e, const juce::String& sourceFilename, int lineNumber) override;
    void memoryWarningReceived() override;
    bool backButtonPressed() override;

private:
    std::unique_ptr<juce::StandalonePluginHolder> makeStandaloneHolder();
    std::unique_ptr<juce::StandaloneFilterWindow> makeMainWindow();

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<juce::StandalonePluginHolder> headlessHolder;
    std::unique_ptr<veltrane::QuitSignalWatcher> quitSignals;

    JUCE_DECLARE_NON_COPYABLE(VeltraneStandaloneApp)
};
