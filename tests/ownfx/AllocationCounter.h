#pragma once

namespace veltrane::testing
{
// Counts the heap allocations (operator new and the C allocation functions, which JUCE's HeapBlock uses) made by
// the current thread while an instance is alive.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();
    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

    long count() const noexcept;
};

// False in sanitizer builds, whose own allocator must not be replaced.
bool allocationCountingAvailable() noexcept;
} // namespace veltrane::testing
