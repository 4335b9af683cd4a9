#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane::fx::testing
{
namespace
{
std::vector<float>* volatile escaped = nullptr;

// Guards the allocation checks of the conformance suite against passing only because nothing is counted.
TEST(AllocationCounter, CountsEveryAllocationAndItsRelease)
{
    const auto before = allocationCounts();
    escaped = new std::vector<float>(100);
    const auto held = allocationCounts();
    delete escaped;
    escaped = nullptr;
    const auto after = allocationCounts();

    EXPECT_EQ(held.allocations - before.allocations, 2); // the vector object and its storage
    EXPECT_EQ(held.live() - before.live(), 2);
    EXPECT_EQ(after.live(), before.live());
}
} // namespace
} // namespace veltrane::fx::testing
