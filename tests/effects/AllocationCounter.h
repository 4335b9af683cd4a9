#pragma once

// Counts every heap allocation and release of the test binary (the global operator new/delete are replaced in
// AllocationCounter.cpp), so tests can prove a module allocates nothing while processing and frees all it took.

#include <cstdint>

namespace veltrane::fx::testing
{
struct AllocationCounts
{
    std::int64_t allocations;
    std::int64_t releases;

    std::int64_t live() const { return allocations - releases; }
};

AllocationCounts allocationCounts();
} // namespace veltrane::fx::testing
