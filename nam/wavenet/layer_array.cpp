#include "nam/wavenet/layer_array.h"

#include "nam/detail/kernels.h"

#include <algorithm>

namespace nam::wavenet {

using detail::Conv1x1;
using detail::DilatedConv;

namespace {

// Rows n frames long; packed rows (stride n) are one contiguous run.
void copyRows(const float* src, long srcStride, float* dst, long dstStride, int rows, int n)
{
    if (srcStride == n && dstStride == n) {
        std::copy(src, src + static_cast<long>(rows) * n, dst);
        return;
    }
    for (int r = 0; r < rows; ++r)
        std::copy(src + r * srcStride, src + r * srcStride + n, dst + r * dstStride);
}

void addRows(float* dst, long dstStride, const float* src, long srcStride, int rows, int n)
{
    const detail::Kernels& k = detail::kernels();
    if (srcStride == n && dstStride == n) {
        k.add(dst, src, rows * n);
        return;
    }
    for (int r = 0; r < rows; ++r)
        k.add(dst + r * dstStride, src + r * srcStride, n);
}

} // namespace

LayerArray::LayerArray(const LayerArrayConfig& config, detail::WeightReader& weights) : config_(config)
{
    const int C = config.channels;
    const int b = config.bottleneck;
    const int dc = config.conditionSize;
    rechannel_ = Conv1x1(config.inputSize, C, false, 1);
    rechannel_.load(weights);
    layers_.resize(config.layers.size());
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        Layer& layer = layers_[i];
        layer.config = config.layers[i];
        const int rows = layer.config.gateFactor() * b;
        layer.conv = DilatedConv(C, rows, layer.config.kernelSize, layer.config.dilation, true, config.groupsInput);
        layer.conv.load(weights);
        layer.mixin = Conv1x1(dc, rows, false, config.groupsMixin);
        layer.mixin.load(weights);
        if (config.layer1x1Active) {
            layer.layer1x1 = Conv1x1(b, C, true, config.layer1x1Groups);
            layer.layer1x1.load(weights);
        }
        if (config.head1x1Active) {
            layer.head1x1 = Conv1x1(b, config.head1x1Out, true, config.head1x1Groups);
            layer.head1x1.load(weights);
        }
        for (int s = 0; s < kFilmSlots; ++s) {
            const Film& f = config.films[s];
            if (!f.active)
                continue;
            const int out = (f.shift ? 2 : 1) * config.filmRows(static_cast<FilmSlot>(s), layer.config);
            layer.films[s] = Conv1x1(dc, out, true, f.groups);
            layer.films[s].load(weights);
        }
    }
    headConv_ = DilatedConv(config.skipChannels(), config.headSize, config.headKernel, config.headDilation,
                            config.headBias, 1);
    headConv_.load(weights);

    bool plain = !layers_.empty() && config.layer1x1Active && config.conditionSize == 1;
    for (const Film& f : config.films)
        plain = plain && !f.active;
    for (const Layer& layer : layers_)
        plain = plain && layer.config.gating == Gating::None;
    plainLayers_ = plain;
}

bool LayerArray::plain(int n) const
{
    if (!plainLayers_)
        return false;
    for (const Layer& layer : layers_) {
        if (!layer.conv.canFinish(n) || !layer.mixin.canFinish(n) || !layer.layer1x1.canFinish(n))
            return false;
    }
    return true;
}

void LayerArray::prepare(int maxFrames)
{
    maxFrames_ = maxFrames;
    const std::size_t S = static_cast<std::size_t>(maxFrames);
    const int C = config_.channels;
    const int b = config_.bottleneck;
    int widestFilm = 1;
    for (const Layer& layer : layers_) {
        for (int s = 0; s < kFilmSlots; ++s) {
            if (config_.films[s].active)
                widestFilm = std::max(widestFilm, layer.films[s].out());
        }
    }
    // Scratch of one block: every run writes each frame it reads first, so the memory needs no zeros.
    x_.allocate(S * C);
    z_.allocate(S * 2 * b);
    mix_.allocate(S * 2 * b);
    act_.allocate(S * b);
    r_.allocate(S * C);
    s_.allocate(S * std::max(config_.head1x1Out, 1));
    film_.allocate(S * widestFilm);
    cond_.allocate(S * config_.conditionSize);
    headOut_.allocate(S * config_.headSize);
    acc_.allocate(S * config_.skipChannels());
    for (Layer& layer : layers_)
        layer.input.configure(C, layer.conv.lookback(), maxFrames);
    skip_.configure(config_.skipChannels(), headConv_.lookback(), maxFrames);
    residual_ = x_.data();
}

void LayerArray::applyFilm(const Layer& layer, FilmSlot slot, float* target, long stride, int rows, int n)
{
    const detail::Kernels& k = detail::kernels();
    const bool shift = config_.films[slot].shift;
    // Scale rows, then shift rows, packed. cond_ may hold the modulated condition (input mixin pre-FiLM), but
    // every FiLM reads the plain condition.
    float* ss = film_.data();
    layer.films[slot].apply(condIn_, condInStride_, ss, n, n);
    const long D = static_cast<long>(rows) * n;
    if (stride == n) {
        k.film(target, ss, shift ? ss + D : nullptr, rows * n);
        return;
    }
    for (int r = 0; r < rows; ++r)
        k.film(target + r * stride, ss + r * n, shift ? ss + D + r * n : nullptr, n);
}

void LayerArray::runLayer(Layer& layer, const float* cond, long condStride, int n, bool steady)
{
    const detail::Kernels& k = detail::kernels();
    const long S = n; // scratch rows are packed
    const int C = config_.channels;
    const int b = config_.bottleneck;
    const int rows = layer.config.gateFactor() * b;
    const Film* films = config_.films;
    float* x = x_.data();
    float* z = z_.data();

    float* h = layer.input.reserve(n);
    const long hs = layer.input.stride();
    copyRows(x, S, h, hs, C, n);
    if (films[kConvPre].active)
        applyFilm(layer, kConvPre, h, hs, C, n);
    if (steady)
        layer.input.spreadBack();
    layer.conv.apply(h, hs, z, S, n);
    layer.input.commit(n);
    if (films[kConvPost].active)
        applyFilm(layer, kConvPost, z, S, rows, n);

    if (films[kInputMixinPre].active || films[kInputMixinPost].active) {
        const float* src = cond;
        long srcStride = condStride;
        if (films[kInputMixinPre].active) {
            copyRows(cond, condStride, cond_.data(), S, config_.conditionSize, n);
            applyFilm(layer, kInputMixinPre, cond_.data(), S, config_.conditionSize, n);
            src = cond_.data();
            srcStride = S;
        }
        layer.mixin.apply(src, srcStride, mix_.data(), S, n);
        if (films[kInputMixinPost].active)
            applyFilm(layer, kInputMixinPost, mix_.data(), S, rows, n);
        addRows(z, S, mix_.data(), S, rows, n);
    } else {
        layer.mixin.apply(cond, condStride, z, S, n, true);
    }
    if (films[kActivationPre].active)
        applyFilm(layer, kActivationPre, z, S, rows, n);

    float* gate = z + b * S;
    switch (layer.config.gating) {
    case Gating::None:
        layer.config.activation.apply(z, S, b, n);
        break;
    case Gating::Gated:
        layer.config.activation.apply(z, S, b, n);
        layer.config.secondary.apply(gate, S, b, n);
        k.multiply(z, gate, b * n);
        break;
    case Gating::Blended:
        layer.config.secondary.apply(gate, S, b, n);
        copyRows(z, S, act_.data(), S, b, n);
        layer.config.activation.apply(act_.data(), S, b, n);
        k.blend(z, act_.data(), gate, b * n);
        break;
    }
    const float* top = z;
    if (films[kActivationPost].active)
        applyFilm(layer, kActivationPost, z, S, b, n);

    if (config_.layer1x1Active) {
        layer.layer1x1.apply(top, S, r_.data(), S, n);
        // Only blended layers modulate the layer1x1 output; the others load the FiLM's weights and skip it.
        if (layer.config.gating == Gating::Blended && films[kLayer1x1Post].active)
            applyFilm(layer, kLayer1x1Post, r_.data(), S, C, n);
    }

    if (config_.head1x1Active) {
        layer.head1x1.apply(top, S, s_.data(), S, n);
        if (films[kHead1x1Post].active)
            applyFilm(layer, kHead1x1Post, s_.data(), S, config_.head1x1Out, n);
        addRows(acc_.data(), S, s_.data(), S, config_.head1x1Out, n);
    } else {
        addRows(acc_.data(), S, top, S, b, n);
    }

    if (config_.layer1x1Active)
        addRows(x, S, r_.data(), S, C, n);
}

void LayerArray::run(const float* in, long inStride, const float* cond, long condStride, const float* headInit,
                     long headInitStride, int n)
{
    runFrames(in, inStride, cond, condStride, headInit, headInitStride, n, false);
}

void LayerArray::settle(const float* in, long inStride, const float* cond, long condStride, const float* headInit,
                        long headInitStride)
{
    runFrames(in, inStride, cond, condStride, headInit, headInitStride, 1, true);
}

void LayerArray::runPlain(const float* in, long inStride, const float* cond, float* acc, long accStride, int n,
                          bool steady)
{
    const long S = n;
    float* z = z_.data();
    float* h = layers_.front().input.reserve(n);
    long hs = layers_.front().input.stride();
    rechannel_.apply(in, inStride, h, hs, n);

    for (std::size_t i = 0; i < layers_.size(); ++i) {
        Layer& layer = layers_[i];
        if (steady)
            layer.input.spreadBack();
        layer.conv.applyMixed(h, hs, z, S, n, layer.mixin.weights(), cond);
        layer.config.activation.apply(z, S, config_.bottleneck, n);
        if (config_.head1x1Active) {
            layer.head1x1.apply(z, S, s_.data(), S, n);
            addRows(acc, accStride, s_.data(), S, config_.head1x1Out, n);
        } else {
            addRows(acc, accStride, z, S, config_.bottleneck, n);
        }
        const bool last = i + 1 == layers_.size();
        float* next = last ? x_.data() : layers_[i + 1].input.reserve(n);
        const long nextStride = last ? S : layers_[i + 1].input.stride();
        layer.layer1x1.applyResidual(z, S, next, nextStride, n, h, hs);
        layer.input.commit(n);
        h = next;
        hs = nextStride;
    }
}

void LayerArray::runFrames(const float* in, long inStride, const float* cond, long condStride, const float* headInit,
                           long headInitStride, int n, bool steady)
{
    stride_ = n;
    condIn_ = cond;
    condInStride_ = condStride;
    const int dh = config_.skipChannels();
    if (plain(n)) {
        float* acc = skip_.reserve(n);
        const long accStride = skip_.stride();
        if (headInit != nullptr)
            copyRows(headInit, headInitStride, acc, accStride, dh, n);
        else
            for (int r = 0; r < dh; ++r)
                std::fill(acc + r * accStride, acc + r * accStride + n, 0.0f);
        runPlain(in, inStride, cond, acc, accStride, n, steady);
        if (steady)
            skip_.spreadBack();
        headConv_.apply(acc, accStride, headOut_.data(), n, n);
        skip_.commit(n);
        residual_ = x_.data();
        return;
    }
    rechannel_.apply(in, inStride, x_.data(), n, n);

    // The head accumulator starts from the previous array's head output, or zero.
    if (headInit != nullptr)
        copyRows(headInit, headInitStride, acc_.data(), n, dh, n);
    else
        std::fill(acc_.begin(), acc_.begin() + static_cast<long>(dh) * n, 0.0f);

    for (Layer& layer : layers_)
        runLayer(layer, cond, condStride, n, steady);

    float* skip = skip_.reserve(n);
    copyRows(acc_.data(), n, skip, skip_.stride(), dh, n);
    if (steady)
        skip_.spreadBack();
    headConv_.apply(skip, skip_.stride(), headOut_.data(), n, n);
    skip_.commit(n);
    residual_ = x_.data();
}

} // namespace nam::wavenet
