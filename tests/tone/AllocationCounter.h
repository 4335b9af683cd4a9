#pragma once

// Counts heap allocations made by the current thread between start() and stop(), through a replaced global
// operator new. Only one test binary may link AllocationCounter.cpp.
namespace veltrane::tonetest
{
class AllocationCounter
{
public:
    static void start() noexcept;
    static long stop() noexcept; // allocations since start
};
} // namespace veltrane::tonetest
