#include "standalone/QuitSignalWatcher.h"

#include <csignal>

namespace veltrane
{
namespace
{
volatile std::sig_atomic_t quitSignalRaised = 0;

// Short enough that a stop request feels immediate, long enough to cost nothing while idle.
constexpr int pollIntervalMs = 50;

#if !JUCE_WINDOWS
extern "C" void raiseQuitFlag(int)
{
    quitSignalRaised = 1;
}

void installQuitHandler(int signalNumber)
{
    struct sigaction action = {};
    action.sa_handler = raiseQuitFlag;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signalNumber, &action, nullptr);
}

void restoreDefaultAction(int signalNumber)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}
#endif
} // namespace

QuitSignalWatcher::QuitSignalWatcher(std::function<void()> callback) : onQuitRequested(std::move(callback))
{
#if !JUCE_WINDOWS
    quitSignalRaised = 0;
    // SIGINT first: the framework's own SIGINT handler quits without saving anything, and it must be gone before
    // SIGTERM shows as handled.
    installQuitHandler(SIGINT);
    installQuitHandler(SIGTERM);
    startTimer(pollIntervalMs);
#endif
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    stopTimer();
#if !JUCE_WINDOWS
    restoreDefaultAction(SIGTERM);
    restoreDefaultAction(SIGINT);
#endif
}

void QuitSignalWatcher::timerCallback()
{
    if (quitSignalRaised == 0)
        return;
    quitSignalRaised = 0;
    if (onQuitRequested)
        onQuitRequested();
}
} // namespace veltrane
