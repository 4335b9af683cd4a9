#include "nam/wavenet/layer_array.h"

#include "nam/detail/kernels.h"

#include <algorithm>

namespace nam::wavenet {

using detail::Conv1x1;
using detail::DilatedConv;

namespace {

void copyRows(const float* src, long srcStride, float* dst, long dstStride, int rows, int n)
{
    for (int r = 0; r < rows; ++r)
        std::copy(src + r * srcStride, src + r * srcStride + n, dst + r * dstStride);
}

void addRows(float* dst, long dstStride, const float* src, long srcStride, int rows, int n)
{
    const detail::Kernels& k = detail::kernels();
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
    x_.assign(S * C, 0.0f);
    z_.assign(S * 2 * b, 0.0f);
    mix_.assign(S * 2 * b, 0.0f);
    act_.assign(S * b, 0.0f);
    r_.assign(S * C, 0.0f);
    s_.assign(S * std::max(config_.head1x1Out, 1), 0.0f);
    film_.assign(S * widestFilm, 0.0f);
    cond_.assign(S * config_.conditionSize, 0.0f);
    headOut_.assign(S * config_.headSize, 0.0f);
    for (Layer& layer : layers_)
        layer.input.configure(C, layer.conv.lookback(), maxFrames);
    skip_.configure(config_.skipChannels(), headConv_.lookback(), maxFrames);
    residual_ = x_.data();
}

void LayerArray::applyFilm(const Layer& layer, FilmSlot slot, float* target, long stride, int rows, int n)
{
    const detail::Kernels& k = detail::kernels();
    const long S = maxFrames_;
    const bool shift = config_.films[slot].shift;
    // cond_ may hold the modulated condition (input mixin pre-FiLM), but every FiLM reads the plain condition.
    layer.films[slot].apply(condIn_, condInStride_, film_.data(), S, n);
    for (int r = 0; r < rows; ++r)
        k.film(target + r * stride, film_.data() + r * S, shift ? film_.data() + (rows + r) * S : nullptr, n);
}

void LayerArray::runLayer(Layer& layer, const float* cond, long condStride, float* skip, long skipStride, int n)
{
    const detail::Kernels& k = detail::kernels();
    const long S = maxFrames_;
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
        for (int r = 0; r < b; ++r)
            k.multiply(z + r * S, gate + r * S, n);
        break;
    case Gating::Blended:
        layer.config.secondary.apply(gate, S, b, n);
        copyRows(z, S, act_.data(), S, b, n);
        layer.config.activation.apply(act_.data(), S, b, n);
        for (int r = 0; r < b; ++r)
            k.blend(z + r * S, act_.data() + r * S, gate + r * S, n);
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
        addRows(skip, skipStride, s_.data(), S, config_.head1x1Out, n);
    } else {
        addRows(skip, skipStride, top, S, b, n);
    }

    if (config_.layer1x1Active)
        addRows(x, S, r_.data(), S, C, n);
}

void LayerArray::run(const float* in, long inStride, const float* cond, long condStride, const float* headInit,
                     long headInitStride, int n)
{
    const long S = maxFrames_;
    condIn_ = cond;
    condInStride_ = condStride;
    rechannel_.apply(in, inStride, x_.data(), S, n);

    const int dh = config_.skipChannels();
    float* skip = skip_.reserve(n);
    const long ss = skip_.stride();
    if (headInit != nullptr) {
        copyRows(headInit, headInitStride, skip, ss, dh, n);
    } else {
        for (int r = 0; r < dh; ++r)
            std::fill(skip + r * ss, skip + r * ss + n, 0.0f);
    }

    for (Layer& layer : layers_)
        runLayer(layer, cond, condStride, skip, ss, n);

    headConv_.apply(skip, ss, headOut_.data(), S, n);
    skip_.commit(n);
    residual_ = x_.data();
}

} // namespace nam::wavenet
