#include "effects/UpDownResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace veltrane::fx
{
namespace
{
constexpr int kInternalRate = 96000;
constexpr int kGuard = 16;
constexpr float kGuardValue = 12345.0f;

struct RateCase
{
    int hostRate;
    double dcTolerance; // relative error of the settled DC level through both converters
};

const RateCase kRates[] = {
    {8000, 2e-3},   {16000, 2e-3},  {22050, 2e-3},  {24000, 2e-3}, {32000, 2e-3},
    {44100, 2e-3},  {48000, 2e-3},  {88200, 2e-3},  {96000, 0.0},  {176400, 2e-3},
    {192000, 2e-3}, {352800, 2e-3}, {384000, 2e-3},
};

std::string rateName(const ::testing::TestParamInfo<RateCase>& info)
{
    return std::to_string(info.param.hostRate);
}

// Block sizes mixing ordinary host blocks, tiny blocks and runs of single samples.
std::vector<int> randomBlockSizes(std::uint32_t seed, int blocks)
{
    std::mt19937 rng(seed);
    std::vector<int> sizes;
    for (int i = 0; i < blocks; ++i)
    {
        switch (rng() % 4)
        {
        case 0: sizes.push_back(1 + static_cast<int>(rng() % 2048)); break;
        case 1: sizes.push_back(1 + static_cast<int>(rng() % 7)); break;
        case 2: sizes.insert(sizes.end(), 1 + rng() % 9, 1); break;
        default: sizes.push_back(1 + static_cast<int>(rng() % 300)); break;
        }
    }
    return sizes;
}

// Runs signal through up, a copy at the internal rate, and down, block by block; checks the counts and the guard
// samples around every buffer as it goes.
void runChainChecked(UpDownResampler& resampler, const std::vector<float>& signal, const std::vector<int>& blockSizes,
                     int hostRate, std::vector<float>& result, std::int64_t& internalSum)
{
    const double ratio = static_cast<double>(kInternalRate) / hostRate;
    result.clear();
    result.reserve(signal.size());
    internalSum = 0;
    std::size_t position = 0;

    for (std::size_t b = 0; b < blockSizes.size() && position < signal.size(); ++b)
    {
        const int count = static_cast<int>(std::min<std::size_t>(blockSizes[b], signal.size() - position));
        const int room = resampler.maxInternalCount(count);

        std::vector<float> internal(static_cast<std::size_t>(room + kGuard), kGuardValue);
        std::vector<float> output(static_cast<std::size_t>(count + 2 * kGuard), kGuardValue);
        float* out = output.data() + kGuard;

        const int produced = resampler.up(count, signal.data() + position, internal.data());
        ASSERT_GE(produced, 0);
        ASSERT_LE(produced, room) << "block " << b << " of " << count;
        ASSERT_LT(std::abs(produced - count * ratio), 1.0 + 1e-9) << "block " << b << " of " << count;
        for (int i = room; i < room + kGuard; ++i)
            ASSERT_EQ(internal[static_cast<std::size_t>(i)], kGuardValue) << "up wrote past its room, block " << b;

        resampler.down(internal.data(), out);
        for (int i = 0; i < kGuard; ++i)
        {
            ASSERT_EQ(output[static_cast<std::size_t>(i)], kGuardValue) << "down wrote before the buffer, block " << b;
            ASSERT_EQ(out[count + i], kGuardValue) << "down wrote past the host count, block " << b;
        }
        for (int i = 0; i < count; ++i)
            ASSERT_NE(out[i], kGuardValue) << "down left sample " << i << " of " << count << " unwritten, block " << b;

        result.insert(result.end(), out, out + count);
        internalSum += produced;
        position += static_cast<std::size_t>(count);
    }
}

std::vector<float> runChain(UpDownResampler& resampler, const std::vector<float>& signal,
                            const std::vector<int>& blockSizes, int hostRate, std::int64_t* internalTotal = nullptr)
{
    std::vector<float> result;
    std::int64_t internalSum = 0;
    runChainChecked(resampler, signal, blockSizes, hostRate, result, internalSum);
    if (internalTotal != nullptr)
        *internalTotal = internalSum;
    return result;
}

std::vector<float> sine(double frequency, int rate, std::size_t length, double amplitude)
{
    std::vector<float> s(length);
    for (std::size_t n = 0; n < length; ++n)
        s[n] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(n) / rate));
    return s;
}

class UpDownResamplerRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(UpDownResamplerRates, EveryBlockComesBackAtExactlyItsLengthAndNothingIsWrittenOutside)
{
    const auto& row = GetParam();
    UpDownResampler resampler;
    ASSERT_EQ(resampler.setup(row.hostRate, kInternalRate), 0);

    const auto signal = sine(440.0, row.hostRate, static_cast<std::size_t>(row.hostRate) * 3, 0.5);
    std::int64_t internalTotal = 0;
    const auto out = runChain(resampler, signal, randomBlockSizes(7, 4000), row.hostRate, &internalTotal);
    ASSERT_EQ(out.size(), signal.size());

    // The internal stream keeps pace with the host stream: no internal sample is lost or invented over time.
    const double expected = static_cast<double>(signal.size()) * kInternalRate / row.hostRate;
    EXPECT_LT(std::abs(static_cast<double>(internalTotal) - expected), 2.0);
}

TEST_P(UpDownResamplerRates, OutputDoesNotDependOnHowTheStreamIsCutIntoBlocks)
{
    const auto& row = GetParam();
    const auto signal = sine(1000.0, row.hostRate, static_cast<std::size_t>(row.hostRate), 0.5);

    UpDownResampler randomBlocks;
    UpDownResampler fixedBlocks;
    ASSERT_EQ(randomBlocks.setup(row.hostRate, kInternalRate), 0);
    ASSERT_EQ(fixedBlocks.setup(row.hostRate, kInternalRate), 0);

    const auto a = runChain(randomBlocks, signal, randomBlockSizes(11, 4000), row.hostRate);
    const auto b = runChain(fixedBlocks, signal, std::vector<int>(signal.size() / 64 + 1, 64), row.hostRate);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "sample " << i;
}

TEST_P(UpDownResamplerRates, SineKeepsOneFixedDelayWithoutSlips)
{
    // A slipped internal sample would shift a 1 kHz tone's phase by 2*pi*1000/96000 = 0.065 rad.
    const auto& row = GetParam();
    constexpr double kFrequency = 1000.0;
    const auto signal = sine(kFrequency, row.hostRate, static_cast<std::size_t>(row.hostRate) * 2, 0.5);

    UpDownResampler resampler;
    ASSERT_EQ(resampler.setup(row.hostRate, kInternalRate), 0);
    const auto out = runChain(resampler, signal, randomBlockSizes(23, 4000), row.hostRate);

    // Least-squares phase of the output in consecutive windows after the converters have filled.
    const std::size_t window = static_cast<std::size_t>(row.hostRate) / 20;
    std::vector<double> phases;
    for (std::size_t start = window; start + window <= out.size(); start += window)
    {
        double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
        for (std::size_t n = start; n < start + window; ++n)
        {
            const double w = 2.0 * M_PI * kFrequency * static_cast<double>(n) / row.hostRate;
            const double s = std::sin(w), c = std::cos(w), y = out[n];
            ss += s * s;
            sc += s * c;
            cc += c * c;
            ys += y * s;
            yc += y * c;
        }
        const double det = ss * cc - sc * sc;
        const double a = (ys * cc - yc * sc) / det;
        const double b = (yc * ss - ys * sc) / det;
        EXPECT_NEAR(std::hypot(a, b), 0.5, 0.5 * 0.01) << "window at " << start;
        phases.push_back(std::atan2(b, a));
    }
    ASSERT_GT(phases.size(), 10u);
    for (double p : phases)
        EXPECT_NEAR(std::remainder(p - phases.front(), 2.0 * M_PI), 0.0, 1e-3);
}

TEST_P(UpDownResamplerRates, SettledDcLevelPassesBothWays)
{
    const auto& row = GetParam();
    UpDownResampler resampler;
    ASSERT_EQ(resampler.setup(row.hostRate, kInternalRate), 0);

    const std::vector<float> dc(static_cast<std::size_t>(row.hostRate) / 10, 0.5f);
    const auto out = runChain(resampler, dc, randomBlockSizes(3, 1000), row.hostRate);
    for (std::size_t n = out.size() / 2; n < out.size(); ++n)
        ASSERT_NEAR(out[n], 0.5, 0.5 * row.dcTolerance + 1e-7) << "sample " << n;
}

TEST_P(UpDownResamplerRates, ChunkSizeForAFixedBufferFitsAndIsTheLargestThatDoes)
{
    const auto& row = GetParam();
    UpDownResampler resampler;
    ASSERT_EQ(resampler.setup(row.hostRate, kInternalRate), 0);
    for (int capacity : {1, 2, 3, 64, 1000, 4096})
    {
        const int chunk = resampler.maxHostCount(capacity);
        EXPECT_LE(resampler.maxInternalCount(chunk), capacity);
        EXPECT_GT(resampler.maxInternalCount(chunk + 1), capacity);
    }
}

INSTANTIATE_TEST_SUITE_P(CommonHostRates, UpDownResamplerRates, ::testing::ValuesIn(kRates), rateName);

TEST(UpDownResampler, At96kHzBlocksAreCopiedUnchangedAlsoInPlace)
{
    UpDownResampler resampler;
    ASSERT_EQ(resampler.setup(96000, 96000), 0);

    const auto signal = sine(997.0, 96000, 777, 0.7);
    std::vector<float> internal(777);
    ASSERT_EQ(resampler.up(777, signal.data(), internal.data()), 777);
    std::vector<float> out(777);
    resampler.down(internal.data(), out.data());
    EXPECT_EQ(out, signal);

    std::vector<float> inPlace = signal;
    ASSERT_EQ(resampler.up(777, inPlace.data(), inPlace.data()), 777);
    resampler.down(inPlace.data(), inPlace.data());
    EXPECT_EQ(inPlace, signal);
}

TEST(UpDownResampler, At48kHzA512BlockGoesUpTo1023Or1024AndComesBackAs512)
{
    UpDownResampler resampler;
    ASSERT_EQ(resampler.setup(48000, 96000), 0);
    const auto signal = sine(440.0, 48000, 512, 0.5);
    std::vector<float> internal(static_cast<std::size_t>(resampler.maxInternalCount(512)));
    ASSERT_EQ(internal.size(), 1024u);
    for (int block = 0; block < 8; ++block)
    {
        const int produced = resampler.up(512, signal.data(), internal.data());
        EXPECT_TRUE(produced == 1023 || produced == 1024) << produced;
        std::vector<float> out(512 + kGuard, kGuardValue);
        resampler.down(internal.data(), out.data());
        for (int i = 512; i < 512 + kGuard; ++i)
            ASSERT_EQ(out[static_cast<std::size_t>(i)], kGuardValue);
    }
}

TEST(UpDownResampler, At44100HzTheInternalCountVariesBetweenEqualBlocks)
{
    UpDownResampler resampler;
    ASSERT_EQ(resampler.setup(44100, 96000), 0);
    const std::vector<float> block(256, 0.25f);
    std::vector<float> internal(static_cast<std::size_t>(resampler.maxInternalCount(256)));
    std::vector<float> out(256);
    std::vector<int> counts;
    for (int i = 0; i < 16; ++i)
    {
        counts.push_back(resampler.up(256, block.data(), internal.data()));
        resampler.down(internal.data(), out.data());
    }
    EXPECT_NE(*std::min_element(counts.begin(), counts.end()), *std::max_element(counts.begin(), counts.end()));
}

struct RefusedCase
{
    int inputRate;
    int outputRate;
};

class UpDownResamplerRefused : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(UpDownResamplerRefused, ReportsTheFailureAndLeavesAnInPlaceBlockUntouched)
{
    const auto& row = GetParam();
    UpDownResampler resampler;
    EXPECT_NE(resampler.setup(row.inputRate, row.outputRate), 0);
    EXPECT_FALSE(resampler.isReady());

    const auto signal = sine(440.0, 48000, 300, 0.5);
    std::vector<float> buffer = signal;
    EXPECT_EQ(resampler.up(300, buffer.data(), buffer.data()), 0);
    resampler.down(buffer.data(), buffer.data());
    EXPECT_EQ(buffer, signal);
}

// 11025 Hz to 96 kHz is a ratio the converters do not support; the others are not rates at all.
INSTANTIATE_TEST_SUITE_P(Rates, UpDownResamplerRefused,
                         ::testing::Values(RefusedCase{11025, 96000}, RefusedCase{0, 96000},
                                           RefusedCase{-48000, 96000}, RefusedCase{48000, 0}));

TEST(UpDownResampler, BeforeSetupAndForEmptyBlocksNothingIsWritten)
{
    UpDownResampler resampler;
    std::vector<float> buffer(8, kGuardValue);
    const std::vector<float> input(8, 0.5f);
    EXPECT_EQ(resampler.up(8, input.data(), buffer.data()), 0);
    resampler.down(input.data(), buffer.data());
    EXPECT_EQ(buffer, std::vector<float>(8, kGuardValue));

    ASSERT_EQ(resampler.setup(48000, 96000), 0);
    EXPECT_EQ(resampler.up(0, input.data(), buffer.data()), 0);
    EXPECT_EQ(resampler.up(-5, input.data(), buffer.data()), 0);
    resampler.down(input.data(), buffer.data());
    EXPECT_EQ(buffer, std::vector<float>(8, kGuardValue));
}
} // namespace
} // namespace veltrane::fx
