// The order of the fourteen pedals. Each neighbouring pair is heard alone through the engine and compared with the
// two pedals run outside it in the chain's order and in the swapped one. Every pair is chosen not to commute, and
// holding each neighbour's order pins the whole chain.

#include "StandalonePedals.h"
#include "ToneTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrane
{
namespace
{
using namespace tonetest;

constexpr int blockSize = 256;

Stereo throughPedals(const Stereo& signal, Pedal first, Pedal second, const EffectSettings& settings)
{
    StandalonePedals pedals(testRate, blockSize);
    return pedals.run(second, pedals.run(first, signal, blockSize, settings), blockSize, settings);
}

class EffectChainOrder : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { removeBuiltInModels(); }
    void TearDown() override { removeBuiltInModels(); }
};

TEST_P(EffectChainOrder, NeighboursRunInChainOrder)
{
    const auto earlier = static_cast<Pedal>(GetParam());
    const auto later = static_cast<Pedal>(GetParam() + 1);
    EffectSettings settings;
    switchOn(earlier, settings);
    switchOn(later, settings);

    // Half a second of the reference input, on both channels.
    const auto input = readReference("input-2s.f64");
    const std::vector<float> head(input.begin(), input.begin() + 24000);

    auto engine = ToneEngine::create();
    engine->prepare(testRate, blockSize);
    const auto heard = runEngine(*engine, {head, head}, blockSize, settings);

    const auto pedalInput = chainInput({head, head}, blockSize);
    const auto inOrder = throughPedals(pedalInput, earlier, later, settings);
    const auto swapped = throughPedals(pedalInput, later, earlier, settings);

    ASSERT_GT(largestDifference(inOrder, swapped), 1e-3f) << "this pair commutes, so a swap would go unheard";
    EXPECT_LE(largestDifference(heard, inOrder), 1e-6f)
        << pedalName(earlier) << " must run before " << pedalName(later) << "; swapped order differs by "
        << largestDifference(heard, swapped);
}

INSTANTIATE_TEST_SUITE_P(Pairs, EffectChainOrder, ::testing::Range(0, pedalCount - 1),
                         [](const ::testing::TestParamInfo<int>& pair) {
                             return std::string(pedalName(static_cast<Pedal>(pair.param))) + "Before"
                                    + pedalName(static_cast<Pedal>(pair.param + 1));
                         });
} // namespace
} // namespace veltrane
