// process() must not allocate once a model is Reset. Global operator new is replaced in this test binary with a
// counting one.

#include "NamTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> gAllocations{0};

void* countedAlloc(std::size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t n) { return countedAlloc(n); }
void* operator new[](std::size_t n) { return countedAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n == 0 ? 1 : n);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace nam_test;

class NoAllocation : public ::testing::TestWithParam<const char*> {};

TEST_P(NoAllocation, ProcessAllocatesNothingAfterReset)
{
    auto dsp = nam::get_dsp(modelPath(GetParam()));
    dsp->Reset(48000.0, 64);
    std::vector<double> in = referenceInput();
    in.resize(20000);
    std::vector<double> out(in.size());
    const long before = gAllocations.load();
    // Regular blocks, odd blocks, blocks past the Reset maximum and in place.
    std::size_t pos = 0;
    for (int n : {64, 64, 1, 17, 63, 500, 4096, 64}) {
        double* ip = in.data() + pos;
        double* op = out.data() + pos;
        dsp->process(&ip, &op, n);
        dsp->process(&op, &op, n);
        pos += static_cast<std::size_t>(n);
    }
    const long after = gAllocations.load();
    EXPECT_EQ(after - before, 0);
    EXPECT_GT(before, 0) << "the counting operator new is not in use";
}

INSTANTIATE_TEST_SUITE_P(ExampleModels, NoAllocation,
                         ::testing::Values("wavenet.nam", "lstm.nam", "wavenet_a1_standard.nam", "wavenet_a2_max.nam",
                                           "wavenet_condition_dsp.nam", "slimmable_container.nam", "A2.nam",
                                           "trainer-identity/linear_10.nam"),
                         [](const auto& p) {
                             std::string n = p.param;
                             n = n.substr(n.rfind('/') + 1);
                             return n.substr(0, n.find('.'));
                         });

} // namespace
