// The buffer pool: a block freed while a pool is in use goes to the next request of its size on that thread, what
// is beyond the kept amount is released when the use ends, and without a use memory goes straight back.

#include "NamTestSupport.h"

#include "nam/buffer_pool.h"
#include "nam/get_dsp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>

namespace {

using namespace nam_test;

// A WaveNet built into the memory of one that played NaN everywhere (every buffer it has then holds NaN) must play
// exactly as a model built from fresh memory: nothing a new model reads may be left over from the old one.
class PoisonedPool : public ::testing::TestWithParam<const char*> {};

TEST_P(PoisonedPool, NewModelReadsNothingOfTheOldOnesMemory)
{
    const std::vector<int> blocks {64, 1, 333, 2048};
    const nam::ModelFile file = nam::ModelFile::read(modelPath(GetParam()));
    // Without the prewarm the zeros a new model starts from are heard, not only the settled state.
    for (const bool prewarm : {true, false}) {
        auto clean = file.build();
        clean->SetPrewarmOnReset(prewarm);
        const auto expected = render(*clean, referenceInput(), blocks);
        clean.reset();

        nam::BufferPool pool;
        const nam::BufferPool::Use use(pool);
        auto poisoned = file.build();
        const std::vector<double> nan(5000, std::numeric_limits<double>::quiet_NaN());
        render(*poisoned, nan, {2048, 7});
        poisoned.reset();
        ASSERT_GT(pool.heldBytes(), 0u);

        auto reused = file.build();
        reused->SetPrewarmOnReset(prewarm);
        EXPECT_EQ(compare(expected, render(*reused, referenceInput(), blocks)).maxAbs, 0.0) << "prewarm " << prewarm;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, PoisonedPool,
                         ::testing::Values("wavenet.nam", "wavenet_a1_standard.nam", "wavenet_a2_max.nam",
                                           "wavenet_condition_dsp.nam", "slimmable_wavenet.nam"),
                         [](const auto& p) { return testName(p.param); });

TEST(BufferPool, ReusesFreedBlocksOfTheSameSizeOnlyWhileInUse)
{
    nam::BufferPool pool;
    void* kept = nullptr;
    {
        const nam::BufferPool::Use use(pool);
        void* a = nam::poolAllocate(4096);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 64, 0u);
        nam::poolFree(a, 4096);
        EXPECT_EQ(pool.heldBytes(), 4096u);
        void* other = nam::poolAllocate(8192); // another size is a new block
        EXPECT_NE(other, a);
        kept = nam::poolAllocate(4096);
        EXPECT_EQ(kept, a);
        EXPECT_EQ(pool.heldBytes(), 0u);
        nam::poolFree(other, 8192);
    }
    EXPECT_EQ(pool.heldBytes(), 8192u);

    // Outside a use, and on another thread, the pool is neither taken from nor given to.
    nam::poolFree(kept, 4096);
    std::thread([&] { nam::poolFree(nam::poolAllocate(8192), 8192); }).join();
    EXPECT_EQ(pool.heldBytes(), 8192u);
}

TEST(BufferPool, EndOfAUseReleasesWhatIsBeyondTheKeptBytesOldestFirst)
{
    nam::BufferPool pool(3 * 1024);
    {
        const nam::BufferPool::Use use(pool);
        void* blocks[4];
        for (auto*& b : blocks)
            b = nam::poolAllocate(1024);
        for (auto* b : blocks)
            nam::poolFree(b, 1024);
        EXPECT_EQ(pool.heldBytes(), 4096u);
    }
    EXPECT_EQ(pool.heldBytes(), 3072u);
}

TEST(BufferPool, UsesNestAndTheInnerPoolServesFirst)
{
    nam::BufferPool outer, inner;
    const nam::BufferPool::Use a(outer);
    {
        const nam::BufferPool::Use b(inner);
        nam::poolFree(nam::poolAllocate(128), 128);
    }
    EXPECT_EQ(inner.heldBytes(), 128u);
    nam::poolFree(nam::poolAllocate(256), 256);
    EXPECT_EQ(outer.heldBytes(), 256u);
    EXPECT_EQ(inner.heldBytes(), 128u);
}

} // namespace
