#include "support/MessagePump.h"

#include <JuceHeader.h>

namespace juce
{
// The framework's own step of its message loop (Linux messaging), used by runDispatchLoopUntil when modal loops are
// compiled in.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace veltrane::testing
{
bool pumpMessagesUntil(const std::function<bool()>& done, int boundMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;
    while (!done() && juce::Time::getMillisecondCounter() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
    return done();
}

void pumpPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

void runMessageLoopFor(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    // A message at the end wakes the wait, however quiet the program is.
    juce::Timer::callAfterDelay(milliseconds, [] {});
    while (juce::Time::getMillisecondCounter() < end)
        juce::dispatchNextMessageOnSystemQueue(false);
}

void pumpMessagesFor(int milliseconds)
{
    pumpMessagesUntil([] { return false; }, milliseconds);
}
} // namespace veltrane::testing
