#pragma once

// The write-counter states of long sessions, for the modules whose counter wraps: a module started from one of them
// must play exactly like a fresh instance.

#include "EffectTestSignals.h"
#include "ModuleTestHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace veltrane::fx::testing
{
struct LongRunCase
{
    const char* name;
    std::uint32_t counterAtStart; // as left by that many samples at 48 kHz
};

inline const LongRunCase kLongRunCases[] = {
    {"CrossesTwoToThe31At12Hours", 0x80000000u - 1000u},
    {"WrapsToZeroAt25Hours", 0xFFFFFFFFu - 1000u},
    {"ThirtySixHours", static_cast<std::uint32_t>(36ull * 3600ull * 48000ull)},
};

inline std::string longRunName(const ::testing::TestParamInfo<LongRunCase>& row)
{
    return row.param.name;
}

// Runs the same stereo noise through both stereo modules in one block and expects identical samples.
inline void expectSameStereoOutput(ModuleTestHost& fresh, ModuleTestHost& aged, std::size_t count,
                                   std::uint32_t leftSeed, std::uint32_t rightSeed)
{
    auto leftFresh = noise(count, leftSeed);
    auto rightFresh = noise(count, rightSeed);
    auto leftAged = leftFresh, rightAged = rightFresh;
    fresh.process(leftFresh, rightFresh);
    aged.process(leftAged, rightAged);
    for (std::size_t i = 0; i < count; ++i)
    {
        ASSERT_EQ(leftAged[i], leftFresh[i]) << i;
        ASSERT_EQ(rightAged[i], rightFresh[i]) << i;
    }
}
} // namespace veltrane::fx::testing
