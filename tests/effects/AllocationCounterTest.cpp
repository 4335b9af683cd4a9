#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
} // namespace
} // namespace veltrane::testing
