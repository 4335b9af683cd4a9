#pragma once

#include <juce_core/juce_core.h>

namespace veltrane::testing
{
// Counts the operator new calls made on one thread while it lives (this executable replaces the global operator
// new). Only one watch may be alive at a time.
class AllocationWatch
{
public:
    explicit AllocationWatch(juce::Thread::ThreadID thread = juce::Thread::getCurrentThreadId());
    ~AllocationWatch();

    long count() const;

    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
};
} // namespace veltrane::testing
