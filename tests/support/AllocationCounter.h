#pragma once

#include <atomic>
#include <cstddef>

namespace veltrane::testing
{
// Counts heap allocations made on the calling thread while a ScopedAllocationCount is alive. Only a test binary that
// links AllocationCounter.cpp counts (it replaces the C library's allocation functions).
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    std::size_t count() const;

    ScopedAllocationCount(const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator=(const ScopedAllocationCount&) = delete;

private:
    std::size_t start;
};
} // namespace veltrane::testing
