// Restarting the real modules in place must leave each exactly as a new instance starts, whatever it played before.

#include "engine/ModuleHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane
{
namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// A loud, busy signal that fills delay lines, envelopes and oscillator phases.
std::vector<float> signal(int blocks, float seed)
{
    std::vector<float> s(static_cast<std::size_t>(blocks * block));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = 0.7f * std::sin(seed * static_cast<float>(i) * 0.013f)
               + 0.2f * std::sin(seed * static_cast<float>(i) * 0.17f + 1.0f);
    return s;
}

EffectSettings busySettings()
{
    EffectSettings s;
    s.delay.timeMs = 30.0f;
    s.delay.feedback = 0.8f;
    s.delay.mix = 0.9f;
    s.reverb.predelayMs = 5.0f;
    s.reverb.mix = 0.9f;
    s.compressor.threshold = 0.05f;
    return s;
}

// Every slot's output for the same input, block by block; mono slots process the left channel only.
std::vector<std::vector<float>> play(ModuleHost& host, const std::vector<float>& input)
{
    std::vector<std::vector<float>> out(moduleSlotCount);
    for (int slot = 0; slot < moduleSlotCount; ++slot)
    {
        std::vector<float> left(input), right(input.rbegin(), input.rend());
        for (std::size_t at = 0; at < left.size(); at += block)
        {
            if (host.canProcessMono(slot))
                host.processMono(slot, left.data() + at, block);
            else
                host.processStereo(slot, left.data() + at, right.data() + at, block);
        }
        out[static_cast<std::size_t>(slot)] = left;
        out[static_cast<std::size_t>(slot)].insert(out[static_cast<std::size_t>(slot)].end(), right.begin(),
                                                   right.end());
    }
    return out;
}

TEST(ModuleRestart, EveryRealModuleRestartsAsANewInstance)
{
    const auto settings = busySettings();
    const auto probe = signal(24, 1.0f);

    ModuleHost fresh;
    fresh.create(rate);
    fresh.apply(settings);
    const auto expected = play(fresh, probe);

    ModuleHost reused;
    reused.create(rate);
    EffectSettings other = settings;
    other.delay.timeMs = 700.0f;
    other.chorus.depth = 1.0f;
    other.tremolo.rateHz = 9.0f;
    reused.apply(other);
    play(reused, signal(40, 2.3f));
    std::vector<fx::EffectModuleDescriptor*> before;
    for (int slot = 0; slot < moduleSlotCount; ++slot)
        before.push_back(reused.instance(slot));

    reused.restart(rate);
    reused.apply(settings);
    const auto got = play(reused, probe);

    for (int slot = 0; slot < moduleSlotCount; ++slot)
    {
        const auto index = static_cast<std::size_t>(slot);
        ASSERT_NE(reused.instance(slot), nullptr) << moduleSlotBindings()[index].moduleId;
        EXPECT_EQ(reused.instance(slot), before[index]) << "restart replaced " << moduleSlotBindings()[index].moduleId;
        EXPECT_EQ(got[index], expected[index]) << moduleSlotBindings()[index].moduleId << " in slot " << slot
                                               << " kept something of what it played";
    }
}
} // namespace
} // namespace veltrane
