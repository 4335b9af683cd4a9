#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrane::testing
{
// Counts heap allocations and releases. Only a test binary that links AllocationCounter.cpp counts: it replaces the
// C library's allocation functions, where operator new and JUCE's HeapBlock both end, so such a binary must not
// replace operator new as well. Sanitizer builds keep their own allocator and count nothing.
bool allocationCountingAvailable();

struct AllocationCounts
{
    std::int64_t allocations = 0;
    std::int64_t releases = 0;

    std::int64_t live() const { return allocations - releases; }
};

// Everything the calling thread has allocated and released so far.
AllocationCounts threadAllocationCounts();

// Counts the allocations made on one thread while it is alive: the calling thread, or another thread given by its
// pthread handle (what juce::Thread::getThreadId() returns). Only one instance at a time may watch another thread.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    explicit ScopedAllocationCount(const void* otherThread);
    ~ScopedAllocationCount();
    std::size_t count() const;

    ScopedAllocationCount(const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator=(const ScopedAllocationCount&) = delete;

private:
    bool watchesOtherThread;
    std::int64_t start;
};
} // namespace veltrane::testing
