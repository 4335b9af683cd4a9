// Behaviour the three own effects share: the dry/wet mix, the freeze while off, the cover of the prepared block
// size, and an audio path that allocates nothing.
#include "OwnFxTestSignals.h"

#include "support/AllocationCounter.h"

#include "engine/RotarySpeakerEffect.h"
#include "engine/SpringReverbEffect.h"
#include "engine/UnivibeEffect.h"

#include <gtest/gtest.h>

#include <memory>

namespace veltrane
{
namespace
{
template <typename Effect> struct Pedal;

template <> struct Pedal<UnivibeEffect>
{
    static EffectSettings::Univibe settings(float mix, bool on = true)
    {
        EffectSettings::Univibe s;
        s.on = on;
        s.rateHz = 7.0f; // fast enough that a few blocks cross a good part of the sweep
        s.depth = 1.0f;
        s.mix = mix;
        return s;
    }
};

template <> struct Pedal<RotarySpeakerEffect>
{
    static EffectSettings::Rotary settings(float mix, bool on = true)
    {
        EffectSettings::Rotary s;
        s.on = on;
        s.speed = 1.0f;
        s.balance = 0.4f;
        s.mix = mix;
        return s;
    }
};

template <> struct Pedal<SpringReverbEffect>
{
    static EffectSettings::SpringReverb settings(float mix, bool on = true)
    {
        EffectSettings::SpringReverb s;
        s.on = on;
        s.dwell = 0.8f;
        s.tension = 0.3f;
        s.mix = mix;
        return s;
    }
};

constexpr double rate = 48000.0;
constexpr int maxBlock = 256;

template <typename Effect> class OwnEffectTest : public ::testing::Test
{
protected:
    // Held on the heap: the effects are large and the tests keep several at once.
    static std::unique_ptr<Effect> prepared(float mix, bool on = true)
    {
        auto effect = std::make_unique<Effect>();
        effect->prepare(rate, maxBlock);
        effect->setSettings(Pedal<Effect>::settings(mix, on));
        return effect;
    }

    struct Stereo
    {
        std::vector<float> left, right;
    };

    static Stereo input(int numSamples, std::uint32_t seed)
    {
        return {testing::testSignal(numSamples, rate, seed), testing::testSignal(numSamples, rate, seed + 17)};
    }

    static Stereo run(Effect& effect, Stereo signal, int blockSize = maxBlock)
    {
        testing::processInBlocks(effect, signal.left, signal.right, blockSize);
        return signal;
    }
};

using OwnEffects = ::testing::Types<UnivibeEffect, RotarySpeakerEffect, SpringReverbEffect>;

class OwnEffectNames
{
public:
    template <typename T> static std::string GetName(int)
    {
        if constexpr (std::is_same_v<T, UnivibeEffect>)
            return "Univibe";
        else if constexpr (std::is_same_v<T, RotarySpeakerEffect>)
            return "Rotary";
        else
            return "Spring";
    }
};

TYPED_TEST_SUITE(OwnEffectTest, OwnEffects, OwnEffectNames);

TYPED_TEST(OwnEffectTest, MixZeroPassesTheDrySignalExactly)
{
    const auto in = TestFixture::input(4000, 1);
    auto effect = TestFixture::prepared(0.0f);
    const auto out = TestFixture::run(*effect, in);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

TYPED_TEST(OwnEffectTest, MixOneIsTheWetSignalAndMixesBetweenBlendLinearly)
{
    const auto in = TestFixture::input(6000, 2);
    auto wetEffect = TestFixture::prepared(1.0f);
    auto halfEffect = TestFixture::prepared(0.5f);
    const auto wet = TestFixture::run(*wetEffect, in);
    const auto half = TestFixture::run(*halfEffect, in);

    double difference = 0.0;
    for (std::size_t i = 0; i < in.left.size(); ++i)
    {
        ASSERT_NEAR(half.left[i], 0.5f * in.left[i] + 0.5f * wet.left[i], 1e-6f) << "sample " << i;
        ASSERT_NEAR(half.right[i], 0.5f * in.right[i] + 0.5f * wet.right[i], 1e-6f) << "sample " << i;
        difference += std::abs(wet.left[i] - in.left[i]);
    }
    // The wet signal has to be something other than the dry one, or the blend above proves nothing.
    EXPECT_GT(difference / static_cast<double>(in.left.size()), 1e-3);
}

TYPED_TEST(OwnEffectTest, MixOutsideZeroToOneIsClamped)
{
    const auto in = TestFixture::input(3000, 3);
    auto wetEffect = TestFixture::prepared(1.0f);
    auto overEffect = TestFixture::prepared(1.7f);
    auto dryEffect = TestFixture::prepared(0.0f);
    auto underEffect = TestFixture::prepared(-0.4f);
    EXPECT_EQ(TestFixture::run(*overEffect, in).left, TestFixture::run(*wetEffect, in).left);
    EXPECT_EQ(TestFixture::run(*underEffect, in).left, TestFixture::run(*dryEffect, in).left);
}

TYPED_TEST(OwnEffectTest, TheMixDoesNotChangeTheEffectsState)
{
    const auto first = TestFixture::input(2048, 4);
    const auto second = TestFixture::input(2048, 5);
    auto switched = TestFixture::prepared(0.0f);
    auto wetAllAlong = TestFixture::prepared(1.0f);

    TestFixture::run(*switched, first);
    TestFixture::run(*wetAllAlong, first);
    switched->setSettings(Pedal<TypeParam>::settings(1.0f));

    EXPECT_EQ(TestFixture::run(*switched, second).left, TestFixture::run(*wetAllAlong, second).left);
}

TYPED_TEST(OwnEffectTest, AnOffPedalLeavesAudioAndStateUntouched)
{
    const auto first = TestFixture::input(3000, 6);
    const auto whileOff = TestFixture::input(5000, 7);
    const auto third = TestFixture::input(3000, 8);
    auto paused = TestFixture::prepared(0.8f);
    auto uninterrupted = TestFixture::prepared(0.8f);

    TestFixture::run(*paused, first);
    TestFixture::run(*uninterrupted, first);

    paused->setSettings(Pedal<TypeParam>::settings(0.8f, false));
    const auto offOut = TestFixture::run(*paused, whileOff);
    EXPECT_EQ(offOut.left, whileOff.left);
    EXPECT_EQ(offOut.right, whileOff.right);
    paused->setSettings(Pedal<TypeParam>::settings(0.8f, true));

    const auto resumed = TestFixture::run(*paused, third);
    const auto reference = TestFixture::run(*uninterrupted, third);
    EXPECT_EQ(resumed.left, reference.left);
    EXPECT_EQ(resumed.right, reference.right);
}

TYPED_TEST(OwnEffectTest, ABlockLongerThanThePreparedSizeIsProcessedOnlyOverThatSize)
{
    const int n = maxBlock * 3 + 5;
    const auto in = TestFixture::input(n, 9);
    auto longBlock = TestFixture::prepared(1.0f);
    auto fitting = TestFixture::prepared(1.0f);

    auto out = in;
    longBlock->process(out.left.data(), out.right.data(), n);
    auto expected = in;
    fitting->process(expected.left.data(), expected.right.data(), maxBlock);

    int changed = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto index = static_cast<std::size_t>(i);
        if (i >= maxBlock)
        {
            ASSERT_EQ(out.left[index], in.left[index]) << "sample " << i;
        }
        else if (out.left[index] != in.left[index])
        {
            ++changed;
        }
        // The univibe's sweep moves by the whole block, so only the others match a fitting block sample for sample.
        if constexpr (!std::is_same_v<TypeParam, UnivibeEffect>)
        {
            if (i < maxBlock)
            {
                ASSERT_EQ(out.left[index], expected.left[index]) << "sample " << i;
            }
        }
    }
    EXPECT_GT(changed, maxBlock / 2);
}

TYPED_TEST(OwnEffectTest, SilenceStaysSilentAndLoudInputStaysFinite)
{
    auto silent = TestFixture::prepared(1.0f);
    typename TestFixture::Stereo zeros {std::vector<float>(20000, 0.0f), std::vector<float>(20000, 0.0f)};
    const auto out = TestFixture::run(*silent, zeros);
    EXPECT_EQ(out.left, zeros.left);
    EXPECT_EQ(out.right, zeros.right);

    auto loud = TestFixture::prepared(1.0f);
    auto in = TestFixture::input(48000, 10);
    for (auto* channel : {&in.left, &in.right})
        for (auto& s : *channel)
            s = s > 0.0f ? 1.0f : -1.0f;
    const auto loudOut = TestFixture::run(*loud, in);
    for (float s : loudOut.left)
        ASSERT_TRUE(std::isfinite(s));
    EXPECT_LT(testing::rms(loudOut.left, 0, loudOut.left.size()), 4.0);
}

TYPED_TEST(OwnEffectTest, ProcessingAndSettingsUpdatesAllocateNothing)
{
    if (!testing::allocationCountingAvailable())
        GTEST_SKIP() << "allocation counting is off in sanitizer builds";

    auto effect = TestFixture::prepared(0.7f);
    auto signal = TestFixture::input(maxBlock * 40, 11);

    std::size_t allocations = 0;
    {
        testing::ScopedAllocationCount counter;
        for (int block = 0; block < 40; ++block)
        {
            auto settings = Pedal<TypeParam>::settings(0.3f + 0.01f * static_cast<float>(block));
            settings.on = block % 7 != 3;
            effect->setSettings(settings);
            const auto offset = static_cast<std::size_t>(block * maxBlock);
            effect->process(signal.left.data() + offset, signal.right.data() + offset, block % 5 == 0 ? 17 : maxBlock);
        }
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);

    // The counter must see allocations at all, or the zero above proves nothing.
    testing::ScopedAllocationCount probe;
    auto another = std::make_unique<TypeParam>();
    another->prepare(rate, maxBlock);
    EXPECT_GT(probe.count(), 0u);
}
} // namespace
} // namespace veltrane
