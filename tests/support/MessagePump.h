#pragma once

// Runs JUCE's message loop from a test (which owns the message thread) until a condition holds.

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

namespace juce
{
// JUCE's own Linux message dispatch (the modal loop that would wrap it is compiled out).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace veltrane::testing
{
// Dispatches messages until done() holds. guardMs only stops a broken test from hanging the run; it is no speed
// limit. Returns done().
inline bool pumpMessagesUntil(const std::function<bool()>& done, int guardMs = 60000)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    while (! done() && std::chrono::steady_clock::now() < giveUp)
        if (! juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

// Dispatches every message already queued.
inline void pumpPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

// Dispatches messages for about `milliseconds`, whether or not any arrive.
inline void pumpMessagesFor(int milliseconds)
{
    pumpMessagesUntil([] { return false; }, milliseconds);
}

// Runs the loop as the framework's own message loop does, sleeping in the system's wait between events, for about
// `milliseconds`: what the message thread costs at rest is measured with this one.
inline void runMessageLoopFor(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // A message at the end wakes the wait, however quiet the program is.
    juce::Timer::callAfterDelay(milliseconds, [] {});
    while (std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue(false);
}
} // namespace veltrane::testing
