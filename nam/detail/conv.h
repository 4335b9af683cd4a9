#pragma once

#include "nam/detail/history.h"
#include "nam/detail/kernels.h"
#include "nam/detail/weights.h"

#include <vector>

namespace nam::detail {

// A row-major rows x cols matrix column by column, each column padded to kColumnPadding.
std::vector<float> columnsOf(const float* w, int rows, int cols);
int paddedRows(int rows);

// A 1x1 convolution (a matrix per frame) with optional bias and groups. Weights in file order: for each group, for
// each of its outputs, for each of its inputs; then the biases.
class Conv1x1 {
public:
    Conv1x1() = default;
    Conv1x1(int in, int out, bool bias, int groups);

    static long long weightCount(int in, int out, bool bias, int groups);
    void load(WeightReader& weights);

    int in() const { return in_; }
    int out() const { return out_; }

    // y = W x + b for n frames. With `accumulate` (only without bias): y = y + W x.
    void apply(const float* x, long xStride, float* y, long yStride, int n, bool accumulate = false) const;
    // Whether applyResidual can run a block of n frames.
    bool canFinish(int n) const { return groups_ == 1 && n >= kSmallBlock; }
    // y = residual + (W x + b), in one pass. Needs canFinish(n).
    void applyResidual(const float* x, long xStride, float* y, long yStride, int n, const float* residual,
                       long residualStride) const;
    // The matrix, row-major (out x in when there is one group).
    const float* weights() const { return w_.data(); }

private:
    int in_ = 0, out_ = 0, groups_ = 1;
    bool bias_ = false;
    std::vector<float> w_;  // per group: (out/groups) x (in/groups), row-major
    std::vector<float> wT_; // per group: the same column by column, for short blocks
    std::vector<float> b_;
};

// A causal dilated convolution: y[t] = sum over k of W_k x[t - dilation (K-1-k)] + b, the last tap on the current
// frame. Weights in file order: for each output, for each input of its group, for each tap; then the biases.
class DilatedConv {
public:
    DilatedConv() = default;
    DilatedConv(int in, int out, int kernel, int dilation, bool bias, int groups);

    static long long weightCount(int in, int out, int kernel, bool bias, int groups);
    void load(WeightReader& weights);

    int in() const { return in_; }
    int out() const { return out_; }
    // Frames of history the input needs.
    int lookback() const { return dilation_ * (kernel_ - 1); }

    // x points at the first of n new input frames inside a History (stride xStride) with lookback() frames before.
    // Sums the taps in order k = 0..K-1, then adds the bias.
    void apply(const float* x, long xStride, float* y, long yStride, int n) const;
    bool canFinish(int n) const { return groups_ == 1 && n >= kSmallBlock; }
    // apply(), then y = y + mixX[t] * mixW[r] (a 1x1 convolution of one input row), in one pass over y. Needs
    // canFinish(n).
    void applyMixed(const float* x, long xStride, float* y, long yStride, int n, const float* mixW,
                    const float* mixX) const;

private:
    int in_ = 0, out_ = 0, kernel_ = 1, dilation_ = 1, groups_ = 1;
    bool bias_ = false;
    std::vector<float> w_;  // [tap][group][out/groups][in/groups]
    std::vector<float> wT_; // [tap][group][in/groups][out/groups padded], for short blocks
    std::vector<float> b_;
};

} // namespace nam::detail
