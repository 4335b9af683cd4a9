#pragma once

#include "nam/detail/aligned_floats.h"
#include "nam/detail/conv.h"
#include "nam/detail/history.h"
#include "nam/detail/weights.h"
#include "nam/wavenet/config.h"

#include <vector>

namespace nam::wavenet {

// One stack of dilated layers with its head convolution. Runs a block at a time; all buffers are sized in
// prepare(), so run() allocates nothing.
class LayerArray {
public:
    // Takes this array's weights from the reader, in file order.
    LayerArray(const LayerArrayConfig& config, detail::WeightReader& weights);

    void prepare(int maxFrames);

    // in: inputSize rows; cond: conditionSize rows; headInit: the rows the head accumulator starts from (the
    // previous array's head output), or null for zeros. All row strides are given.
    void run(const float* in, long inStride, const float* cond, long condStride, const float* headInit,
             long headInitStride, int n);
    // One frame of constant input that has been there forever: every history is filled with its steady value, as
    // a long run of that input would leave it (bit for bit, since each frame is computed the same way).
    void settle(const float* in, long inStride, const float* cond, long condStride, const float* headInit,
                long headInitStride);

    // After run(): the last layer's residual output (channels rows) and the head output (headSize rows),
    // both with row stride rowStride() (the frames of the last run: rows are packed).
    const float* residual() const { return residual_; }
    const float* headOutput() const { return headOut_.data(); }
    long rowStride() const { return stride_; }

private:
    struct Layer {
        LayerConfig config;
        detail::DilatedConv conv;
        detail::Conv1x1 mixin;
        detail::Conv1x1 layer1x1;
        detail::Conv1x1 head1x1;
        detail::Conv1x1 films[kFilmSlots];
        detail::History input; // the convolution's input, after the pre-convolution FiLM
    };

    // x (rows of `target`) = x * scale + shift, with scale and shift from the FiLM's convolution of the condition.
    void applyFilm(const Layer& layer, FilmSlot slot, float* target, long stride, int rows, int n);
    void runLayer(Layer& layer, const float* cond, long condStride, int n, bool steady);
    void runFrames(const float* in, long inStride, const float* cond, long condStride, const float* headInit,
                   long headInitStride, int n, bool steady);
    // The same results for arrays without FiLM or gating, with fewer passes over the block: each layer writes its
    // residual output straight into the next layer's history and the head sum builds up in the head's history.
    void runPlain(const float* in, long inStride, const float* cond, float* acc, long accStride, int n, bool steady);
    bool plain(int n) const;

    LayerArrayConfig config_;
    bool plainLayers_ = false; // the shape runPlain handles, whatever the block size
    detail::Conv1x1 rechannel_;
    std::vector<Layer> layers_;
    detail::DilatedConv headConv_;

    int maxFrames_ = 0;
    long stride_ = 1;
    // Scratch for one block, each up to `rows x maxFrames_`, rows packed (stride = the block's frames).
    detail::AlignedFloats x_; // the residual stream, updated in place layer by layer
    detail::AlignedFloats z_, mix_, act_, r_, s_, film_, cond_, headOut_;
    detail::AlignedFloats acc_; // the head accumulator of the block
    detail::History skip_;   // the accumulator's history, which the head convolution reads
    const float* residual_ = nullptr;
    const float* condIn_ = nullptr; // the condition of the block being run
    long condInStride_ = 0;
};

} // namespace nam::wavenet
