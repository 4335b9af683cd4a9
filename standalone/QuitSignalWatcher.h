#pragma once

#include <JuceHeader.h>

#include <functional>

namespace veltrane
{
// Turns SIGINT and SIGTERM into an ordinary quit request on the message thread, so a terminal's Ctrl+C or a
// service manager's stop saves the same things as quitting from the desktop. The signal handler only raises a flag;
// a message-thread timer picks it up. After the first signal the default action is back, so a second one still
// ends a program that hangs while quitting.
class QuitSignalWatcher : private juce::Timer
{
public:
    explicit QuitSignalWatcher(std::function<void()> onQuitRequested);
    ~QuitSignalWatcher() override;

private:
    void timerCallback() override;

    std::function<void()> onQuitRequested;

    JUCE_DECLARE_NON_COPYABLE(QuitSignalWatcher)
};
} // namespace veltrane
