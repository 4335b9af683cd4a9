// The engine with the real module catalogue: every instance exists and every variable the engine drives is bound,
// so a module that renamed one fails here instead of leaving a control dead; and the phaser's engine-side blend.

#include "StandalonePedals.h"
#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace veltrane
{
namespace
{
using namespace tonetest;

TEST(RealModules, EveryInstanceExistsAndBindsEveryDrivenVariable)
{
    auto engine = ToneEngine::create();
    engine->prepare(testRate, 128);
    const auto& modules = engine->getModules();

    for (int slot = 0; slot < moduleSlotCount; ++slot)
    {
        const auto& binding = moduleSlotBindings()[static_cast<std::size_t>(slot)];
        const auto* instance = modules.instance(slot);
        ASSERT_NE(instance, nullptr) << "slot " << slot << ", module " << binding.moduleId;
        EXPECT_STREQ(instance->id, binding.moduleId) << "slot " << slot;

        for (int i = 0; i < maxBoundVariablesPerSlot; ++i)
        {
            const char* id = binding.variableIds[static_cast<std::size_t>(i)];
            if (id == nullptr)
                continue;
            const float* variable = modules.boundVariable(slot, i);
            EXPECT_NE(variable, nullptr) << id << " in slot " << slot;

            // The right instance of a mono pedal follows the left one and must own its variables, or one channel
            // would not follow its controls.
            const auto& previous = moduleSlotBindings()[static_cast<std::size_t>(std::max(slot - 1, 0))];
            const bool rightOfMono = slot > 0 && std::strcmp(previous.moduleId, binding.moduleId) == 0;
            if (rightOfMono && variable != nullptr)
            {
                EXPECT_NE(modules.boundVariable(slot - 1, i), variable) << id << " is shared by both channels";
            }
        }
    }
}

struct PhaserMixCase
{
    float mix;
    float tolerance;
};

std::ostream& operator<<(std::ostream& os, const PhaserMixCase& c) { return os << "mix " << c.mix; }

class PhaserEngineMix : public ::testing::TestWithParam<PhaserMixCase>
{
protected:
    void SetUp() override { removeBuiltInModels(); }
    void TearDown() override { removeBuiltInModels(); }
};

// The phaser module plays fully wet (its own mix stays at 0); the engine blends it with its own dry copy.
TEST_P(PhaserEngineMix, BlendsTheModulesOutputWithTheDrySignal)
{
    constexpr int blockSize = 256;
    const auto& c = GetParam();
    EffectSettings settings;
    switchOn(Pedal::phaser, settings);
    settings.phaser.mix = c.mix;

    const auto input = readReference("input-2s.f64");
    const std::vector<float> head(input.begin(), input.begin() + 24000);
    const auto dry = chainInput({head, head}, blockSize);
    StandalonePedals pedals(testRate, blockSize);
    const auto wet = pedals.run(Pedal::phaser, dry, blockSize, settings);
    ASSERT_GT(largestDifference(dry, wet), 0.05f) << "the phaser must be heard for the blend to mean anything";

    auto engine = ToneEngine::create();
    engine->prepare(testRate, blockSize);
    const auto heard = runEngine(*engine, {head, head}, blockSize, settings);

    Stereo expected = dry;
    for (std::size_t i = 0; i < head.size(); ++i)
    {
        expected.left[i] = dry.left[i] * (1.0f - c.mix) + wet.left[i] * c.mix;
        expected.right[i] = dry.right[i] * (1.0f - c.mix) + wet.right[i] * c.mix;
    }
    EXPECT_LE(largestDifference(heard, expected), c.tolerance);
}

// At the ends the blend passes one signal exactly.
INSTANTIATE_TEST_SUITE_P(Mixes, PhaserEngineMix,
                         ::testing::Values(PhaserMixCase {0.0f, 0.0f}, PhaserMixCase {0.5f, 1e-6f},
                                           PhaserMixCase {1.0f, 0.0f}));
} // namespace
} // namespace veltrane
