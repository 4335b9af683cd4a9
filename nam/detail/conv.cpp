#include "nam/detail/conv.h"

#include "nam/detail/kernels.h"

#include <stdexcept>

namespace nam::detail {

namespace {
void checkGroups(int in, int out, int groups)
{
    if (groups < 1 || in % groups != 0 || out % groups != 0)
        throw std::logic_error("nam: convolution groups were not validated");
}
} // namespace

int paddedRows(int rows) { return (rows + kColumnPadding - 1) / kColumnPadding * kColumnPadding; }

std::vector<float> columnsOf(const float* w, int rows, int cols)
{
    const int rp = paddedRows(rows);
    std::vector<float> t(static_cast<std::size_t>(rp) * cols, 0.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            t[static_cast<std::size_t>(c) * rp + r] = w[static_cast<std::size_t>(r) * cols + c];
    return t;
}

Conv1x1::Conv1x1(int in, int out, bool bias, int groups) : in_(in), out_(out), groups_(groups), bias_(bias)
{
    checkGroups(in, out, groups);
}

long long Conv1x1::weightCount(int in, int out, bool bias, int groups)
{
    return static_cast<long long>(out) * (in / groups) + (bias ? out : 0);
}

void Conv1x1::load(WeightReader& weights)
{
    const std::size_t n = static_cast<std::size_t>(out_) * static_cast<std::size_t>(in_ / groups_);
    const float* p = weights.take(n);
    w_.assign(p, p + n);
    const int ig = in_ / groups_;
    const int og = out_ / groups_;
    wT_.clear();
    for (int g = 0; g < groups_; ++g) {
        const std::vector<float> t = columnsOf(w_.data() + static_cast<long>(g) * og * ig, og, ig);
        wT_.insert(wT_.end(), t.begin(), t.end());
    }
    if (bias_) {
        const float* q = weights.take(static_cast<std::size_t>(out_));
        b_.assign(q, q + out_);
    }
}

void Conv1x1::apply(const float* x, long xStride, float* y, long yStride, int n, bool accumulate) const
{
    const Kernels& k = kernels();
    const int ig = in_ / groups_;
    const int og = out_ / groups_;
    const int rp = paddedRows(og);
    for (int g = 0; g < groups_; ++g) {
        if (n < kSmallBlock)
            k.denseColumns(wT_.data() + static_cast<long>(g) * rp * ig, rp, og, ig, x + g * ig * xStride, xStride,
                           y + g * og * yStride, yStride, n, accumulate);
        else
            k.dense(w_.data() + static_cast<long>(g) * og * ig, og, ig, x + g * ig * xStride, xStride,
                    y + g * og * yStride, yStride, n, accumulate);
    }
    if (bias_)
        k.addBias(y, yStride, out_, n, b_.data());
}

void Conv1x1::applyResidual(const float* x, long xStride, float* y, long yStride, int n, const float* residual,
                            long residualStride) const
{
    DenseTail tail;
    tail.bias = bias_ ? b_.data() : nullptr;
    tail.residual = residual;
    tail.residualStride = residualStride;
    kernels().denseTail(w_.data(), out_, in_, x, xStride, y, yStride, n, false, tail);
}

DilatedConv::DilatedConv(int in, int out, int kernel, int dilation, bool bias, int groups)
    : in_(in), out_(out), kernel_(kernel), dilation_(dilation), groups_(groups), bias_(bias)
{
    checkGroups(in, out, groups);
}

long long DilatedConv::weightCount(int in, int out, int kernel, bool bias, int groups)
{
    return static_cast<long long>(out) * (in / groups) * kernel + (bias ? out : 0);
}

void DilatedConv::load(WeightReader& weights)
{
    const int ig = in_ / groups_;
    const int og = out_ / groups_;
    const std::size_t perTap = static_cast<std::size_t>(out_) * static_cast<std::size_t>(ig);
    w_.assign(perTap * static_cast<std::size_t>(kernel_), 0.0f);
    // File order is [out][in of group][tap]; stored per tap so each tap is one matrix.
    for (int o = 0; o < out_; ++o) {
        const int g = o / og;
        const int ol = o % og;
        for (int i = 0; i < ig; ++i) {
            const float* taps = weights.take(static_cast<std::size_t>(kernel_));
            for (int t = 0; t < kernel_; ++t)
                w_[t * perTap + (static_cast<std::size_t>(g) * og + ol) * ig + i] = taps[t];
        }
    }
    wT_.clear();
    for (int t = 0; t < kernel_; ++t) {
        for (int g = 0; g < groups_; ++g) {
            const std::vector<float> c = columnsOf(w_.data() + t * perTap + static_cast<std::size_t>(g) * og * ig, og, ig);
            wT_.insert(wT_.end(), c.begin(), c.end());
        }
    }
    if (bias_) {
        const float* q = weights.take(static_cast<std::size_t>(out_));
        b_.assign(q, q + out_);
    }
}

void DilatedConv::apply(const float* x, long xStride, float* y, long yStride, int n) const
{
    const Kernels& k = kernels();
    const int ig = in_ / groups_;
    const int og = out_ / groups_;
    const std::size_t perTap = static_cast<std::size_t>(out_) * static_cast<std::size_t>(ig);
    const int rp = paddedRows(og);
    for (int t = 0; t < kernel_; ++t) {
        const float* xt = x - static_cast<long>(dilation_) * (kernel_ - 1 - t);
        const float* wt = w_.data() + t * perTap;
        for (int g = 0; g < groups_; ++g) {
            if (n < kSmallBlock)
                k.denseColumns(wT_.data() + (static_cast<long>(t) * groups_ + g) * rp * ig, rp, og, ig,
                               xt + g * ig * xStride, xStride, y + g * og * yStride, yStride, n, t > 0);
            else
                k.dense(wt + static_cast<long>(g) * og * ig, og, ig, xt + g * ig * xStride, xStride,
                        y + g * og * yStride, yStride, n, t > 0);
        }
    }
    if (bias_)
        k.addBias(y, yStride, out_, n, b_.data());
}

void DilatedConv::applyMixed(const float* x, long xStride, float* y, long yStride, int n, const float* mixW,
                             const float* mixX) const
{
    const Kernels& k = kernels();
    const std::size_t perTap = static_cast<std::size_t>(out_) * static_cast<std::size_t>(in_);
    const int last = kernel_ - 1;
    for (int t = 0; t < last; ++t)
        k.dense(w_.data() + t * perTap, out_, in_, x - static_cast<long>(dilation_) * (last - t), xStride, y, yStride,
                n, t > 0);
    DenseTail tail;
    tail.bias = bias_ ? b_.data() : nullptr;
    tail.mixW = mixW;
    tail.mixX = mixX;
    k.denseTail(w_.data() + last * perTap, out_, in_, x, xStride, y, yStride, n, last > 0, tail);
}

} // namespace nam::detail
