// The chorus's and the flanger's shared write index wraps with its line, so a module that has run for a day plays
// exactly as it did in its first minute.

#include "effects/ChorusModule.h"
#include "effects/FlangerModule.h"

#include "EffectTestSignals.h"
#include "ModuleTestHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane::fx
{
namespace
{
using testing::ModuleTestHost;

struct CounterCase
{
    const char* name;
    EffectModuleDescriptor* (*factory)();
    std::int32_t rate;
    long long samplesAlreadyPlayed; // how long the module is taken to have run before the test block
};

std::int32_t lineLength(EffectModuleDescriptor* (*factory)())
{
    return factory == makeChorusModule ? kChorusLineLength : kFlangerLineLength;
}

std::int32_t& writeIndexOf(ModuleTestHost& host, EffectModuleDescriptor* (*factory)())
{
    if (factory == makeChorusModule)
        return host.state<ChorusModule>().writeIndex;
    return host.state<FlangerModule>().writeIndex;
}

void useEngineSettings(ModuleTestHost& host, EffectModuleDescriptor* (*factory)())
{
    if (factory == makeChorusModule)
    {
        auto& m = host.state<ChorusModule>();
        m.delay = 0.012f;
        m.depth = 0.08f;
        m.freq = 2.0f;
        m.level = 0.4f;
    }
    else
    {
        auto& m = host.state<FlangerModule>();
        m.feedback = 0.5f;
        m.lfoBpm = 120.0f;
    }
}

class WriteIndex : public ::testing::TestWithParam<CounterCase>
{
};

TEST_P(WriteIndex, LongSessionsPlayLikeTheFirstMinute)
{
    const CounterCase& c = GetParam();
    const std::int32_t length = lineLength(c.factory);
    ModuleTestHost fresh(c.factory, c.rate);
    ModuleTestHost aged(c.factory, c.rate);
    useEngineSettings(fresh, c.factory);
    useEngineSettings(aged, c.factory);
    // The audio state of both is cleared; only the write position differs, as it would after the session so far.
    writeIndexOf(aged, c.factory) = static_cast<std::int32_t>(c.samplesAlreadyPlayed % length);

    const auto input = testing::noise(4096, 31);
    long long played = c.samplesAlreadyPlayed;
    for (int block = 0; block < 48; ++block)
    {
        auto leftA = input, rightA = input, leftB = input, rightB = input;
        fresh.process(leftA, rightA);
        aged.process(leftB, rightB);
        ASSERT_EQ(leftA, leftB) << "block " << block;
        ASSERT_EQ(rightA, rightB) << "block " << block;
        played += static_cast<long long>(input.size());
        const std::int32_t index = writeIndexOf(aged, c.factory);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, length);
        ASSERT_EQ(index, static_cast<std::int32_t>(played % length));
    }
}

constexpr long long kHour = 3600LL;

const CounterCase kCounterCases[] = {
    {"ChorusAboutToWrap", makeChorusModule, 48000, kChorusLineLength - 1},
    // Past 2^31 samples: 12.4 hours at 48 kHz.
    {"ChorusThirteenHours48k", makeChorusModule, 48000, 13 * kHour * 48000},
    {"ChorusOneDay192k", makeChorusModule, 192000, 24 * kHour * 192000},
    {"FlangerAboutToWrap", makeFlangerModule, 48000, kFlangerLineLength - 1},
    {"FlangerThirteenHours48k", makeFlangerModule, 48000, 13 * kHour * 48000},
    {"FlangerOneDay192k", makeFlangerModule, 192000, 24 * kHour * 192000},
};

INSTANTIATE_TEST_SUITE_P(Modulation, WriteIndex, ::testing::ValuesIn(kCounterCases),
                         [](const auto& row) { return std::string(row.param.name); });
} // namespace
} // namespace veltrane::fx
