// The AVX2 kernels must give bit-identical results to the baseline ones, and tanh must equal the C library's tanhf.

#include "nam/detail/kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <random>
#include <vector>

namespace {

using nam::detail::Kernels;

std::vector<float> randomFloats(std::size_t n, std::mt19937& rng, float scale)
{
    std::normal_distribution<float> d(0.0f, scale);
    std::vector<float> v(n);
    for (auto& x : v)
        x = d(rng);
    return v;
}

bool bitEqual(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

class KernelVariants : public ::testing::Test {
protected:
    void SetUp() override
    {
        avx2 = nam::detail::avx2Kernels();
        if (avx2 == nullptr)
            GTEST_SKIP() << "this CPU has no AVX2";
    }
    const Kernels& generic = nam::detail::genericKernels();
    const Kernels* avx2 = nullptr;
};

TEST_F(KernelVariants, DenseIsBitIdentical)
{
    std::mt19937 rng(7);
    for (int rows : {1, 3, 16}) {
        for (int cols : {1, 2, 16}) {
            for (int n : {1, 5, 8, 31, 64, 77}) {
                for (bool accumulate : {false, true}) {
                    const long stride = n + 3;
                    const auto w = randomFloats(static_cast<std::size_t>(rows * cols), rng, 0.5f);
                    const auto x = randomFloats(static_cast<std::size_t>(cols * stride), rng, 1.0f);
                    auto a = randomFloats(static_cast<std::size_t>(rows * stride), rng, 1.0f);
                    auto b = a;
                    generic.dense(w.data(), rows, cols, x.data(), stride, a.data(), stride, n, accumulate);
                    avx2->dense(w.data(), rows, cols, x.data(), stride, b.data(), stride, n, accumulate);
                    ASSERT_TRUE(bitEqual(a, b)) << rows << "x" << cols << " n=" << n;
                }
            }
        }
    }
}

// Short blocks take the column-by-column kernel; it must give exactly what the row kernel gives.
TEST(DenseKernels, ColumnKernelEqualsRowKernel)
{
    const Kernels& k = nam::detail::kernels();
    std::mt19937 rng(3);
    for (int rows : {1, 5, 8, 16, 19}) {
        for (int cols : {1, 3, 16}) {
            for (int n : {1, 2, 7, 15}) {
                for (bool accumulate : {false, true}) {
                    const int rp = (rows + nam::detail::kColumnPadding - 1) / nam::detail::kColumnPadding *
                                   nam::detail::kColumnPadding;
                    const auto w = randomFloats(static_cast<std::size_t>(rows * cols), rng, 0.5f);
                    std::vector<float> wT(static_cast<std::size_t>(rp * cols), 0.0f);
                    for (int r = 0; r < rows; ++r)
                        for (int c = 0; c < cols; ++c)
                            wT[static_cast<std::size_t>(c * rp + r)] = w[static_cast<std::size_t>(r * cols + c)];
                    const long xs = n + 2;
                    const auto x = randomFloats(static_cast<std::size_t>(cols * xs), rng, 1.0f);
                    auto a = randomFloats(static_cast<std::size_t>(rows * n), rng, 1.0f);
                    auto b = a;
                    k.dense(w.data(), rows, cols, x.data(), xs, a.data(), n, n, accumulate);
                    k.denseColumns(wT.data(), rp, rows, cols, x.data(), xs, b.data(), n, n, accumulate);
                    ASSERT_TRUE(bitEqual(a, b)) << rows << "x" << cols << " n=" << n;
                }
            }
        }
    }
}

// denseTail must give what the separate passes it replaces give: dense, then the bias, then a one-row 1x1
// convolution accumulated on top, then the residual plus the result.
struct TailCase {
    const char* name;
    bool bias, mix, residual, accumulate;
};

const TailCase kTailCases[] = {
    {"bias", true, false, false, false},
    {"biasAfterAccumulate", true, false, false, true},
    {"convolutionWithMixin", true, true, false, true},
    {"layerWithResidual", true, false, true, false},
    {"mixinOnly", false, true, false, false},
    {"residualOnly", false, false, true, true},
    {"everything", true, true, true, true},
    {"nothing", false, false, false, true},
};

class DenseTailKernel : public ::testing::TestWithParam<TailCase> {};

TEST_P(DenseTailKernel, EqualsTheSeparatePasses)
{
    const TailCase& c = GetParam();
    std::vector<const Kernels*> variants = {&nam::detail::genericKernels()};
    if (nam::detail::avx2Kernels() != nullptr)
        variants.push_back(nam::detail::avx2Kernels());
    std::mt19937 rng(17);
    for (const Kernels* k : variants) {
        for (int rows : {1, 3, 16}) {
            for (int cols : {1, 16}) {
                for (int n : {5, 31, 64, 77}) {
                    const long stride = n + 3;
                    const auto w = randomFloats(static_cast<std::size_t>(rows * cols), rng, 0.5f);
                    const auto x = randomFloats(static_cast<std::size_t>(cols * stride), rng, 1.0f);
                    const auto bias = randomFloats(static_cast<std::size_t>(rows), rng, 1.0f);
                    const auto mixW = randomFloats(static_cast<std::size_t>(rows), rng, 1.0f);
                    const auto mixX = randomFloats(static_cast<std::size_t>(n), rng, 1.0f);
                    const auto residual = randomFloats(static_cast<std::size_t>(rows * stride), rng, 1.0f);
                    auto fused = randomFloats(static_cast<std::size_t>(rows * stride), rng, 1.0f);
                    auto separate = fused;

                    nam::detail::DenseTail tail;
                    tail.bias = c.bias ? bias.data() : nullptr;
                    tail.mixW = c.mix ? mixW.data() : nullptr;
                    tail.mixX = c.mix ? mixX.data() : nullptr;
                    tail.residual = c.residual ? residual.data() : nullptr;
                    tail.residualStride = stride;
                    k->denseTail(w.data(), rows, cols, x.data(), stride, fused.data(), stride, n, c.accumulate, tail);

                    k->dense(w.data(), rows, cols, x.data(), stride, separate.data(), stride, n, c.accumulate);
                    if (c.bias)
                        k->addBias(separate.data(), stride, rows, n, bias.data());
                    if (c.mix)
                        k->dense(mixW.data(), rows, 1, mixX.data(), n, separate.data(), stride, n, true);
                    if (c.residual) {
                        // residual + s, the operand order of add(residual, s), written back to the output rows
                        for (int r = 0; r < rows; ++r) {
                            std::vector<float> sum(residual.begin() + r * stride, residual.begin() + r * stride + n);
                            k->add(sum.data(), separate.data() + r * stride, n);
                            std::copy(sum.begin(), sum.end(), separate.begin() + r * stride);
                        }
                    }
                    ASSERT_TRUE(bitEqual(fused, separate)) << rows << "x" << cols << " n=" << n;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tails, DenseTailKernel, ::testing::ValuesIn(kTailCases),
                         [](const ::testing::TestParamInfo<TailCase>& p) { return std::string(p.param.name); });

TEST_F(KernelVariants, ElementwiseKernelsAreBitIdentical)
{
    std::mt19937 rng(11);
    for (int n : {1, 3, 8, 13, 64, 100}) {
        const auto x = randomFloats(static_cast<std::size_t>(n), rng, 4.0f);
        const auto y = randomFloats(static_cast<std::size_t>(n), rng, 1.0f);
        const auto z = randomFloats(static_cast<std::size_t>(n), rng, 1.0f);
        using Unary = void (*)(float*, int);
        for (auto pick : {+[](const Kernels& k) { return k.tanh; }, +[](const Kernels& k) { return k.sigmoid; },
                          +[](const Kernels& k) { return k.silu; }, +[](const Kernels& k) { return k.fastTanh; }}) {
            auto a = x, b = x;
            Unary fa = pick(generic), fb = pick(*avx2);
            fa(a.data(), n);
            fb(b.data(), n);
            ASSERT_TRUE(bitEqual(a, b)) << "n=" << n;
        }
        auto a = x, b = x;
        generic.film(a.data(), y.data(), z.data(), n);
        avx2->film(b.data(), y.data(), z.data(), n);
        generic.blend(a.data(), y.data(), z.data(), n);
        avx2->blend(b.data(), y.data(), z.data(), n);
        generic.multiply(a.data(), y.data(), n);
        avx2->multiply(b.data(), y.data(), n);
        generic.scale(a.data(), 0.3f, n);
        avx2->scale(b.data(), 0.3f, n);
        ASSERT_TRUE(bitEqual(a, b)) << "n=" << n;
    }
}

// Every 257th float bit pattern (about 17 million values, all signs and magnitudes, NaN and infinity).
TEST(TanhKernel, EqualsCLibraryTanhf)
{
    const Kernels& k = nam::detail::kernels();
    std::vector<float> x;
    for (std::uint64_t u = 0; u <= 0xffffffffULL; u += 257) {
        const std::uint32_t b = static_cast<std::uint32_t>(u);
        float f;
        std::memcpy(&f, &b, sizeof f);
        x.push_back(f);
    }
    std::vector<float> y = x;
    k.tanh(y.data(), static_cast<int>(y.size()));
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float ref = std::tanh(x[i]);
        if (std::isnan(ref) ? !std::isnan(y[i]) : std::memcmp(&ref, &y[i], sizeof ref) != 0)
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(SigmoidKernel, IsCloseToTheExactValue)
{
    const Kernels& k = nam::detail::kernels();
    std::vector<float> x;
    for (float v = -120.0f; v < 120.0f; v += 0.0137f)
        x.push_back(v);
    std::vector<float> y = x;
    k.sigmoid(y.data(), static_cast<int>(y.size()));
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double exact = 1.0 / (1.0 + std::exp(-static_cast<double>(x[i])));
        // Below about -88, exp(-x) overflows float and the result is 0, as with the C library.
        ASSERT_NEAR(y[i], exact, 3e-7 * exact + 2e-38) << x[i];
    }
}

} // namespace
