#pragma once

#include <juce_core/juce_core.h>

namespace veltrane
{
// The thread an editor object was built on, the message thread, remembered so that a parameter listener can tell
// whether it runs there without asking the framework: its own check takes a lock, which a listener called on the
// audio thread must not.
class BuildingThread
{
public:
    BuildingThread() noexcept : id(juce::Thread::getCurrentThreadId()) {}

    bool isCurrent() const noexcept { return juce::Thread::getCurrentThreadId() == id; }

private:
    juce::Thread::ThreadID id;
};
} // namespace veltrane
