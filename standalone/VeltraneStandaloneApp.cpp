#include "standalone/VeltraneStandaloneApp.h"

#include "standalone/LeftoverDialogs.h"

namespace
{
// The holder's own retry rhythm for a quit that first has to dismiss modal windows.
constexpr int modalQuitRetryMs = 100;

bool desktopHasDisplay()
{
    // The framework's window centres itself on the primary display and dereferences it unchecked.
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace

VeltraneStandaloneApp::VeltraneStandaloneApp()
{
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.folderName = "";
    options.osxLibrarySubFolder = "Application Support";
    appProperties.setStorageParameters(options);
}

VeltraneStandaloneApp::~VeltraneStandaloneApp()
{
    quitSignals = nullptr;
    headlessHolder = nullptr;
    mainWindow = nullptr;
}

const juce::String VeltraneStandaloneApp::getApplicationName() { return JucePlugin_Name; }
const juce::String VeltraneStandaloneApp::getApplicationVersion() { return JucePlugin_VersionString; }
bool VeltraneStandaloneApp::moreThanOneInstanceAllowed() { return true; }

void VeltraneStandaloneApp::initialise(const juce::String&)
{
    // Stop requests that arrive while the holder is still starting are served once the message loop runs.
    quitSignals = std::make_unique<veltrane::QuitSignalWatcher>([this] { systemRequestedQuit(); });

    mainWindow = makeMainWindow();
    if (mainWindow != nullptr)
    {
        mainWindow->setVisible(true);
        return;
    }
    headlessHolder = makeStandaloneHolder();
}

void VeltraneStandaloneApp::shutdown()
{
    veltrane::deleteLeftoverDialogs();
    headlessHolder = nullptr;
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
}

void VeltraneStandaloneApp::anotherInstanceStarted(const juce::String&) {}

void VeltraneStandaloneApp::systemRequestedQuit()
{
    if (headlessHolder != nullptr)
        headlessHolder->savePluginState();
    if (mainWindow != nullptr)
        mainWindow->pluginHolder->savePluginState();

    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay(modalQuitRetryMs, [] {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
        return;
    }
    quit();
}

void VeltraneStandaloneApp::suspended() {}
void VeltraneStandaloneApp::resumed() {}
void VeltraneStandaloneApp::unhandledException(const std::exception*, const juce::String&, int) {}
void VeltraneStandaloneApp::memoryWarningReceived() {}
bool VeltraneStandaloneApp::backButtonPressed() { return false; }

std::unique_ptr<juce::StandalonePluginHolder> VeltraneStandaloneApp::makeStandaloneHolder()
{
    // No channel configurations: the processor's own buses decide. MIDI is not used.
    return std::make_unique<juce::StandalonePluginHolder>(appProperties.getUserSettings(), false, juce::String(),
                                                          nullptr,
                                                          juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
                                                          false);
}

std::unique_ptr<juce::StandaloneFilterWindow> VeltraneStandaloneApp::makeMainWindow()
{
    if (!desktopHasDisplay())
        return nullptr;

    // This framework version's window builds its own holder; it gets exactly the arguments that
    // makeStandaloneHolder passes.
    return std::make_unique<juce::StandaloneFilterWindow>(
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
        appProperties.getUserSettings(), false, juce::String(), nullptr,
        juce::Array<juce::StandalonePluginHolder::PluginInOuts>(), false);
}

START_JUCE_APPLICATION(VeltraneStandaloneApp)
