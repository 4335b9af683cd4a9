#include "engine/SeqLockedValue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace veltrane
{
namespace
{
struct Record
{
    double a = 0.0;
    int b = 0;
    float c = 0.0f;
    bool d = false;
};

// One thread publishes two records in turn as fast as it can; the reader must only ever see one or the other.
TEST(SeqLockedValue, ReaderNeverSeesHalfAPublication)
{
    const Record first { 120.0, 4, -10.0f, false };
    const Record second { 60.5, 12, -40.0f, true };
    SeqLockedValue<Record> shared(first);
    std::atomic<bool> running { true };
    std::thread writer([&] {
        for (int k = 0; running; ++k)
            shared.store(k % 2 == 0 ? second : first);
    });

    int reads = 0;
    int torn = 0;
    int refused = 0;
    for (int i = 0; i < 200000; ++i)
    {
        Record seen { -1.0, -1, -1.0f, false };
        if (!shared.tryLoad(seen))
        {
            ++refused;
            EXPECT_EQ(seen.b, -1) << "a refused read leaves the record alone";
            continue;
        }
        ++reads;
        const bool isFirst = seen.a == first.a && seen.b == first.b && seen.c == first.c && seen.d == first.d;
        const bool isSecond = seen.a == second.a && seen.b == second.b && seen.c == second.c && seen.d == second.d;
        torn += isFirst || isSecond ? 0 : 1;
    }
    running = false;
    writer.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(reads, 0) << refused << " reads refused";
}
} // namespace
} // namespace veltrane
