// The per-block path allocates nothing once the first block has been through, with the model and every pedal on.

#include "ToneTestSupport.h"

#include "engine/ToneEngine.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
using namespace tonetest;

EffectSettings everyPedalOn()
{
    EffectSettings fx;
    fx.compressor.on = fx.overdrive.on = fx.fuzzFace.on = fx.ds1.on = fx.chorus.on = fx.delay.on = true;
    fx.phaser.on = fx.tremolo.on = fx.reverb.on = fx.envelopeFilter.on = fx.flanger.on = true;
    fx.rotary.on = fx.springReverb.on = fx.univibe.on = true;
    return fx;
}

TEST(ToneEngineAllocation, SteadyBlocksAllocateNothing)
{
    if (!veltrane::testing::allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";
    removeBuiltInModels();
    installBuiltInModel(1, "wavenet_a1_standard.nam");

    constexpr int block = 256;
    auto engine = ToneEngine::create();
    engine->prepare(testRate, block);

    AmpSettings amp;
    amp.ampModel = 1;
    auto fx = everyPedalOn();
    auto signal = sine(196.0, 0.3f, block);
    auto left = signal, right = signal;

    auto oneBlock = [&](int index) {
        amp.bass = 0.3f + 0.001f * static_cast<float>(index % 100); // coefficients change every block
        fx.flanger.mix = 0.5f + 0.001f * static_cast<float>(index % 100);
        engine->setAmpSettings(amp);
        engine->setEffectSettings(fx);
        left = signal;
        right = signal;
        engine->process(left.data(), right.data(), block);
    };

    {
        testing::ScopedAllocationCount firstBlock;
        oneBlock(0); // rebuilds for model 1 and grows this thread's buffers
        EXPECT_GT(firstBlock.count(), 0u) << "the model change must show up, or the counter counts nothing";
    }
    ASSERT_TRUE(engine->getLeftModel().hasModel());

    testing::ScopedAllocationCount steady;
    for (int i = 1; i <= 200; ++i)
        oneBlock(i);
    EXPECT_EQ(steady.count(), 0u);
}
} // namespace
} // namespace veltrane
