// What the three oversampled drive pedals share: clearState at the internal rate gives a fresh instance's output, and
// a block far longer than the internal chunk comes out as if it had been processed in small blocks.

#include "effects/BossDs1Module.h"
#include "effects/FuzzFaceModule.h"
#include "effects/Ts9simModule.h"

#include "EffectTestSignals.h"
#include "ModuleTestHost.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Pedals, OversampledDrive, ::testing::ValuesIn(kDrivePedals),
                         [](const ::testing::TestParamInfo<DrivePedal>& row) { return std::string(row.param.name); });
} // namespace
} // namespace veltrane::fx
