// What the three oversampled drive pedals share: clearState at the internal rate gives a fresh instance's output, a
// block far longer than the internal chunk comes out as if it had been processed in small blocks, and above the
// internal rate a block too short to give the up-converter an output still goes through the down-converter.

#include "effects/BossDs1Module.h"
#include "effects/FuzzFaceModule.h"
#include "effects/Ts9simModule.h"

#include "EffectTestSignals.h"
#include "ModuleTestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace veltrane::fx
{
namespace
{
using namespace testing;

struct DrivePedal
{
    const char* name;
    EffectModuleDescriptor* (*factory)();
};

const DrivePedal kDrivePedals[] = {
    {"Ts9sim", makeTs9simModule},
    {"FuzzFace", makeFuzzFaceModule},
    {"BossDs1", makeBossDs1Module},
};

class OversampledDrive : public ::testing::TestWithParam<DrivePedal>
{
};

TEST_P(OversampledDrive, ClearStateAt96kHzEqualsAFreshInstanceExactly)
{
    ModuleTestHost used(GetParam().factory, 96000);
    auto warm = sine(20000, 700.0, 96000.0, 0.5);
    used.process(warm);
    used.module->clearState(used.module);
    ModuleTestHost fresh(GetParam().factory, 96000);
    auto a = sine(20000, 300.0, 96000.0, 0.5);
    auto b = a;
    used.process(a);
    fresh.process(b);
    EXPECT_EQ(a, b);
}

TEST_P(OversampledDrive, LongBlocksEqualShortBlocks)
{
    for (const std::int32_t rate : {8000, 44100, 48000, 192000})
    {
        ModuleTestHost longHost(GetParam().factory, rate);
        ModuleTestHost shortHost(GetParam().factory, rate);
        auto once = sine(static_cast<std::size_t>(rate) * 2, 220.0, rate, 0.4);
        auto pieces = once;
        longHost.process(once);
        shortHost.processInBlocks(pieces, 64);
        EXPECT_EQ(once, pieces) << rate;
    }
}

// Host rates above the internal rate where a block of a few samples can come out of the up-converter as nothing.
struct TinyBlockCase
{
    std::int32_t rate;
    std::size_t blockSize;
};

const TinyBlockCase kTinyBlockCases[] = {
    {176400, 1}, {176400, 2}, {176400, 7}, {192000, 1}, {192000, 2},
    {192000, 3}, {384000, 1}, {384000, 2}, {384000, 3}, {384000, 7},
};

TEST_P(OversampledDrive, TinyBlocksAboveTheInternalRateEqualOneLongBlock)
{
    for (const TinyBlockCase& row : kTinyBlockCases)
    {
        ModuleTestHost longHost(GetParam().factory, row.rate);
        ModuleTestHost shortHost(GetParam().factory, row.rate);
        const std::size_t length = static_cast<std::size_t>(row.rate) / 4;
        auto once = sine(length, 330.0, row.rate, 0.4);
        const auto hiss = noise(length, 11, 0.05f);
        for (std::size_t n = 0; n < length; ++n)
            once[n] += hiss[n];
        auto pieces = once;
        longHost.process(once);
        shortHost.processInBlocks(pieces, row.blockSize);

        std::size_t differing = 0;
        double worst = 0.0;
        for (std::size_t n = 0; n < length; ++n)
        {
            const double difference = std::fabs(static_cast<double>(once[n]) - pieces[n]);
            differing += difference > 0.0 ? 1 : 0;
            worst = std::max(worst, difference);
        }
        EXPECT_EQ(differing, 0u) << row.rate << " Hz in blocks of " << row.blockSize << ": " << differing << " of "
                                 << length << " samples differ, worst by " << worst;
    }
}

INSTANTIATE_TEST_SUITE_P(Pedals, OversampledDrive, ::testing::ValuesIn(kDrivePedals),
                         [](const ::testing::TestParamInfo<DrivePedal>& row) { return std::string(row.param.name); });
} // namespace
} // namespace veltrane::fx
