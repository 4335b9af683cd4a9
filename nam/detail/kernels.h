#pragma once

// Inner loops of every model, compiled twice from kernels_impl.h: once for any x86-64 (SSE2) and once for AVX2 with
// FMA, picked at run time. Both use the same operations in the same order per output value (no reassociation, and
// fused multiply-adds only where the product is exact), so they give bit-identical results and the output does not
// depend on the CPU.
//
// Matrices are row-major. "Rows" of data are n contiguous frames, rows `stride` floats apart.

namespace nam::detail {

// One LSTM layer as the LSTM kernel reads it. Per unit vectors: hidden is padded to paddedHidden (a multiple of
// kLstmPadding) with zero weights.
struct LstmLayerView {
    int inputs;
    int hidden;
    long paddedHidden;
    const float* w;    // for each column c of [x; h], for each gate i, f, g, o: paddedHidden weights
    const float* bias; // for each gate: paddedHidden
    float* h;          // paddedHidden floats of state
    float* c;          // paddedHidden floats of state
};

constexpr int kLstmPadding = 16;
constexpr int kColumnPadding = 8;
// Blocks shorter than this use denseColumns.
constexpr int kSmallBlock = 16;

struct LstmView {
    const LstmLayerView* layers;
    int numLayers;
    int outputs;
    const float* headW; // outputs x last hidden
    const float* headB;
    float* v; // scratch: the widest layer input plus hidden
};

// What denseTail adds to each finished sum s (after the accumulation, if any), each step only when its pointer is
// set, in this order: s + bias[r]; then s + mixX[t] * mixW[r] (a one-row 1x1 convolution); then
// residual[r][t] + s.
struct DenseTail {
    const float* bias = nullptr;
    const float* mixW = nullptr;
    const float* mixX = nullptr;
    const float* residual = nullptr;
    long residualStride = 0;
};

struct Kernels {
    // out[r][t] = s, or out[r][t] + s when accumulate, where s = sum over c of w[r][c] * x[c][t], summed in c order.
    void (*dense)(const float* w, int rows, int cols, const float* x, long xStride, float* out, long outStride, int n,
                  bool accumulate);
    // dense, with each sum finished as `tail` says before it is stored: the passes it saves would each read and
    // write the whole output again.
    void (*denseTail)(const float* w, int rows, int cols, const float* x, long xStride, float* out, long outStride,
                      int n, bool accumulate, const DenseTail& tail);
    // The same sums for blocks of a few frames, vectorised across rows: wT holds the matrix column by column, each
    // column padded to rowsPadded (a multiple of kColumnPadding) floats.
    void (*denseColumns)(const float* wT, int rowsPadded, int rows, int cols, const float* x, long xStride,
                         float* out, long outStride, int n, bool accumulate);
    // out[r][t] += bias[r]
    void (*addBias)(float* out, long outStride, int rows, int n, const float* bias);
    // dst[t] = dst[t] + src[t]
    void (*add)(float* dst, const float* src, int n);
    // dst[t] = dst[t] * src[t]
    void (*multiply)(float* dst, const float* src, int n);
    // x[t] = x[t] * scale[t] + shift[t] (shift may be null: no shift)
    void (*film)(float* x, const float* scale, const float* shift, int n);
    // z[t] = alpha[t] * a[t] + (1 - alpha[t]) * z[t]
    void (*blend)(float* z, const float* a, const float* alpha, int n);
    // x[t] = x[t] * s
    void (*scale)(float* x, float s, int n);

    // Activations in place. tanh, sigmoid and exp are correctly rounded float results in all but rare cases
    // (computed in double precision), which is what a float libm gives to within an ulp.
    void (*tanh)(float* x, int n);
    // The same results by the path with the shorter dependency chain for lanes below 1 (as the LSTM uses it).
    void (*tanhShortChain)(float* x, int n);
    void (*sigmoid)(float* x, int n); // 1 / (1 + exp(-x)) in float, exp(-x) rounded to float first
    void (*silu)(float* x, int n);    // x * sigmoid(x)
    void (*fastTanh)(float* x, int n);

    // n samples through an LSTM: layer by layer per sample, then y = W_head h + b_head.
    void (*lstm)(const LstmView& model, const float* const* in, float* const* out, int n);
};

// The kernels for this CPU; the first call picks them.
const Kernels& kernels();

// Both variants, for tests that compare them. avx2Kernels() is null when the CPU lacks AVX2 or FMA.
const Kernels& genericKernels();
const Kernels* avx2Kernels();

} // namespace nam::detail
