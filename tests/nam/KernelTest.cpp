// The AVX2 kernels must give bit-identical results to the baseline ones, and tanh must equal the C library's tanhf.

#include "nam/detail/kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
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
