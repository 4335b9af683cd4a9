#pragma once

#include <functional>

namespace veltrane::testing
{
// Runs the framework's message loop on the calling (message) thread for about `milliseconds`. The build has no
// modal loops, so this drives the Linux message queue directly.
void pumpMessagesFor(int milliseconds);

// Runs the loop the way the framework's own message loop does, sleeping in the system's wait between events, for
// about `milliseconds`: what the program's message thread costs at rest is measured with this one.
void runMessageLoopFor(int milliseconds);

// Delivers every message already waiting (a button's posted click, a callAsync), then returns.
void pumpPendingMessages();

// Runs it until `done` returns true or `boundMs` ran out (a bound that only catches a hang); returns done().
bool pumpMessagesUntil(const std::function<bool()>& done, int boundMs);
} // namespace veltrane::testing
