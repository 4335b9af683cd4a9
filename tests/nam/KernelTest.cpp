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
        for (auto pick : {+[](const Kernels& k) { return k.tanh; }, +[](const Kernels& k) { return k.tanhShortChain; },
                          +[](const Kernels& k) { return k.sigmoid; },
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

// Every 257th float bit pattern (about 17 million values, all signs and magnitudes, NaN and infinity), through
// both tanh paths of both variants.
TEST(TanhKernel, EqualsCLibraryTanhf)
{
    std::vector<float> x;
    for (std::uint64_t u = 0; u <= 0xffffffffULL; u += 257) {
        const std::uint32_t b = static_cast<std::uint32_t>(u);
        float f;
        std::memcpy(&f, &b, sizeof f);
        x.push_back(f);
    }
    std::vector<float> ref(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        ref[i] = std::tanh(x[i]);
    std::vector<const Kernels*> variants = {&nam::detail::genericKernels()};
    if (nam::detail::avx2Kernels() != nullptr)
        variants.push_back(nam::detail::avx2Kernels());
    for (const Kernels* k : variants) {
        for (auto f : {k->tanh, k->tanhShortChain}) {
            std::vector<float> y = x;
            f(y.data(), static_cast<int>(y.size()));
            std::size_t mismatches = 0;
            for (std::size_t i = 0; i < x.size(); ++i)
                if (std::isnan(ref[i]) ? !std::isnan(y[i]) : std::memcmp(&ref[i], &y[i], sizeof(float)) != 0)
                    ++mismatches;
            EXPECT_EQ(mismatches, 0u) << (k == variants[0] ? "baseline" : "avx2")
                                      << (f == k->tanh ? " tanh" : " short-chain tanh");
        }
    }
}

// An LSTM laid out as the kernel reads it, with its plain float equations beside it.
struct LstmFixture {
    struct Layer {
        int inputs, hidden;
        long padded;
        std::vector<float> w, bias, h, c;
        std::vector<float> rawW, rawB; // file order: rows i, f, g, o blocks of hidden, columns [x; h]
    };
    std::vector<Layer> layers;
    std::vector<nam::detail::LstmLayerView> views;
    std::vector<float> headW, headB, v;
    int outputs;

    LstmFixture(int numLayers, int inputs, int hidden, int outs, std::mt19937& rng) : outputs(outs)
    {
        const long P = (hidden + nam::detail::kLstmPadding - 1) / nam::detail::kLstmPadding * nam::detail::kLstmPadding;
        for (int l = 0; l < numLayers; ++l) {
            Layer L;
            L.inputs = l == 0 ? inputs : hidden;
            L.hidden = hidden;
            L.padded = P;
            const int cols = L.inputs + hidden;
            L.rawW = randomFloats(static_cast<std::size_t>(4 * hidden * cols), rng, 0.8f);
            L.rawB = randomFloats(static_cast<std::size_t>(4 * hidden), rng, 0.5f);
            L.w.assign(static_cast<std::size_t>(cols * 4 * P), 0.0f);
            L.bias.assign(static_cast<std::size_t>(4 * P), 0.0f);
            for (int row = 0; row < 4 * hidden; ++row) {
                for (int c = 0; c < cols; ++c)
                    L.w[static_cast<std::size_t>((c * 4 + row / hidden) * P + row % hidden)] = L.rawW[static_cast<std::size_t>(row * cols + c)];
                L.bias[static_cast<std::size_t>((row / hidden) * P + row % hidden)] = L.rawB[static_cast<std::size_t>(row)];
            }
            L.h = randomFloats(static_cast<std::size_t>(P), rng, 0.3f);
            L.c = randomFloats(static_cast<std::size_t>(P), rng, 1.5f);
            std::fill(L.h.begin() + hidden, L.h.end(), 0.0f);
            std::fill(L.c.begin() + hidden, L.c.end(), 0.0f);
            layers.push_back(std::move(L));
        }
        headW = randomFloats(static_cast<std::size_t>(outs * hidden), rng, 0.7f);
        headB = randomFloats(static_cast<std::size_t>(outs), rng, 0.1f);
        v.assign(static_cast<std::size_t>(std::max(inputs, hidden) + hidden), 0.0f);
    }

    nam::detail::LstmView view()
    {
        views.clear();
        for (auto& L : layers)
            views.push_back({L.inputs, L.hidden, L.padded, L.w.data(), L.bias.data(), L.h.data(), L.c.data()});
        return {views.data(), static_cast<int>(views.size()), outputs, headW.data(), headB.data(), v.data()};
    }

    // One sample by the equations, in float, summing each gate over [x; h] in order and then adding the bias.
    std::vector<float> step(std::vector<float> x)
    {
        const auto sigmoid = [](float a) { return 1.0f / (1.0f + std::exp(-a)); };
        for (auto& L : layers) {
            std::vector<float> xh = x;
            xh.insert(xh.end(), L.h.begin(), L.h.begin() + L.hidden);
            const int cols = static_cast<int>(xh.size());
            std::vector<float> a(static_cast<std::size_t>(4 * L.hidden));
            for (int row = 0; row < 4 * L.hidden; ++row) {
                float s = L.rawW[static_cast<std::size_t>(row * cols)] * xh[0];
                for (int c = 1; c < cols; ++c)
                    s += L.rawW[static_cast<std::size_t>(row * cols + c)] * xh[static_cast<std::size_t>(c)];
                a[static_cast<std::size_t>(row)] = s + L.rawB[static_cast<std::size_t>(row)];
            }
            for (int u = 0; u < L.hidden; ++u) {
                const auto gate = [&](int q) { return a[static_cast<std::size_t>(q * L.hidden + u)]; };
                const float c = sigmoid(gate(1)) * L.c[static_cast<std::size_t>(u)] + sigmoid(gate(0)) * std::tanh(gate(2));
                L.c[static_cast<std::size_t>(u)] = c;
                L.h[static_cast<std::size_t>(u)] = sigmoid(gate(3)) * std::tanh(c);
            }
            x.assign(L.h.begin(), L.h.begin() + L.hidden);
        }
        std::vector<float> y(static_cast<std::size_t>(outputs));
        const int H = layers.back().hidden;
        for (int o = 0; o < outputs; ++o) {
            float s = headW[static_cast<std::size_t>(o * H)] * x[0];
            for (int u = 1; u < H; ++u)
                s += headW[static_cast<std::size_t>(o * H + u)] * x[static_cast<std::size_t>(u)];
            y[static_cast<std::size_t>(o)] = s + headB[static_cast<std::size_t>(o)];
        }
        return y;
    }
};

// Both variants, whichever inner path the shape takes in each (state in registers for a layer that fits one vector,
// shared divisions for one that fits half), give the float equations bit for bit, with the state carried across
// blocks of different lengths.
TEST(LstmKernel, EveryShapeGivesTheEquationsExactly)
{
    struct Shape {
        int layers, inputs, hidden, outputs;
    };
    const Shape shapes[] = {{1, 1, 1, 1}, {1, 1, 2, 1}, {1, 1, 3, 1}, {1, 2, 4, 2}, {1, 1, 5, 1},
                            {1, 3, 8, 1}, {1, 1, 9, 1}, {2, 1, 3, 1}, {3, 2, 6, 2}, {1, 1, 17, 1}};
    std::vector<const Kernels*> variants = {&nam::detail::genericKernels()};
    if (nam::detail::avx2Kernels() != nullptr)
        variants.push_back(nam::detail::avx2Kernels());
    for (const Shape& s : shapes) {
        for (const Kernels* k : variants) {
            std::mt19937 rng(static_cast<unsigned>(s.hidden * 131 + s.layers * 7 + s.inputs));
            LstmFixture kernel(s.layers, s.inputs, s.hidden, s.outputs, rng);
            LstmFixture equations = kernel;
            const int total = 200;
            std::vector<std::vector<float>> in(static_cast<std::size_t>(s.inputs), std::vector<float>(total));
            for (auto& row : in)
                row = randomFloats(total, rng, 1.2f);
            std::vector<std::vector<float>> out(static_cast<std::size_t>(s.outputs), std::vector<float>(total));
            const nam::detail::LstmView view = kernel.view();
            int at = 0;
            for (int n : {1, 37, 64, 98}) {
                std::vector<const float*> ip;
                std::vector<float*> op;
                for (auto& row : in)
                    ip.push_back(row.data() + at);
                for (auto& row : out)
                    op.push_back(row.data() + at);
                k->lstm(view, ip.data(), op.data(), n);
                at += n;
            }
            ASSERT_EQ(at, total);
            int mismatches = 0;
            for (int t = 0; t < total; ++t) {
                std::vector<float> x;
                for (auto& row : in)
                    x.push_back(row[static_cast<std::size_t>(t)]);
                const std::vector<float> y = equations.step(x);
                for (int o = 0; o < s.outputs; ++o)
                    mismatches += std::memcmp(&y[static_cast<std::size_t>(o)], &out[static_cast<std::size_t>(o)][static_cast<std::size_t>(t)], sizeof(float)) != 0;
            }
            EXPECT_EQ(mismatches, 0) << s.layers << " x " << s.hidden << " units, " << s.inputs << " inputs, "
                                     << (k == variants[0] ? "baseline" : "avx2");
            for (std::size_t l = 0; l < kernel.layers.size(); ++l)
                EXPECT_EQ(std::memcmp(kernel.layers[l].c.data(), equations.layers[l].c.data(), sizeof(float) * static_cast<std::size_t>(s.hidden)), 0)
                    << "layer " << l << " cell state";
        }
    }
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
