#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace veltrane::testing
{
namespace
{
std::vector<float>* volatile escaped = nullptr;
void* volatile escapedBlock = nullptr;

// Guards the allocation checks of the conformance suite against passing only because nothing is counted.
TEST(AllocationCounter, CountsEveryAllocationAndItsRelease)
{
    if (!allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    const auto before = threadAllocationCounts();
    escaped = new std::vector<float>(100);
    const auto held = threadAllocationCounts();
    delete escaped;
    escaped = nullptr;
    const auto after = threadAllocationCounts();

    EXPECT_EQ(held.allocations - before.allocations, 2); // the vector object and its storage
    EXPECT_EQ(held.live() - before.live(), 2);
    EXPECT_EQ(after.live(), before.live());

    // The C library's own functions count too: JUCE's HeapBlock uses them.
    const auto beforeC = threadAllocationCounts();
    escapedBlock = std::malloc(64);
    escapedBlock = std::realloc(escapedBlock, 4096);
    std::free(escapedBlock);
    escapedBlock = nullptr;
    const auto afterC = threadAllocationCounts();
    EXPECT_EQ(afterC.allocations - beforeC.allocations, 2);
    EXPECT_EQ(afterC.live(), beforeC.live());
}

// The pitch detector's check watches its worker thread from the test thread.
TEST(AllocationCounter, WatchesAnotherThreadOnly)
{
    if (!allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    std::atomic<const void*> handle{nullptr};
    std::atomic<bool> watched{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        handle.store(reinterpret_cast<const void*>(pthread_self()));
        while (!watched.load())
            std::this_thread::yield();
        escapedBlock = std::malloc(32);
        std::free(escapedBlock);
        escapedBlock = std::malloc(32);
        std::free(escapedBlock);
        done.store(true);
    });
    while (handle.load() == nullptr)
        std::this_thread::yield();

    std::size_t counted = 0;
    {
        ScopedAllocationCount watch(handle.load());
        watched.store(true);
        while (!done.load())
            std::this_thread::yield();
        escaped = new std::vector<float>(10); // the test thread's own allocations are not the worker's
        delete escaped;
        escaped = nullptr;
        counted = watch.count();
    }
    worker.join();
    EXPECT_EQ(counted, 2u);
}
} // namespace
} // namespace veltrane::testing
