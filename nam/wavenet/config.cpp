#include "nam/wavenet/config.h"

#include "nam/detail/limits.h"

#include <algorithm>

namespace nam::wavenet {

namespace lim = nam::detail::limits;

int LayerArrayConfig::filmRows(FilmSlot slot, const LayerConfig& layer) const
{
    switch (slot) {
    case kConvPre: return channels;
    case kConvPost: return layer.gateFactor() * bottleneck;
    case kInputMixinPre: return conditionSize;
    case kInputMixinPost: return layer.gateFactor() * bottleneck;
    case kActivationPre: return layer.gateFactor() * bottleneck;
    case kActivationPost: return bottleneck;
    case kLayer1x1Post: return channels;
    case kHead1x1Post: return head1x1Out;
    case kFilmSlots: break;
    }
    return 0;
}

long long LayerArrayConfig::receptiveField() const
{
    long long rf = static_cast<long long>(headDilation) * (headKernel - 1);
    for (const auto& l : layers)
        rf += static_cast<long long>(l.dilation) * (l.kernelSize - 1);
    return rf;
}

int WaveNetConfig::outputChannels() const { return hasPostHead ? postHead.outChannels : arrays.back().headSize; }

long long WaveNetConfig::weightCount() const
{
    long long n = 0;
    for (const auto& a : arrays) {
        const long long C = a.channels, b = a.bottleneck, dc = a.conditionSize;
        n += C * a.inputSize; // rechannel
        for (const auto& l : a.layers) {
            const long long rows = l.gateFactor() * b;
            n += rows * (C / a.groupsInput) * l.kernelSize + rows; // conv
            n += rows * (dc / a.groupsMixin);                     // input mixin
            if (a.layer1x1Active)
                n += C * (b / a.layer1x1Groups) + C;
            if (a.head1x1Active)
                n += static_cast<long long>(a.head1x1Out) * (b / a.head1x1Groups) + a.head1x1Out;
            for (int s = 0; s < kFilmSlots; ++s) {
                const Film& f = a.films[s];
                if (f.active) {
                    const long long out = (f.shift ? 2LL : 1LL) * a.filmRows(static_cast<FilmSlot>(s), l);
                    n += out * (dc / f.groups) + out;
                }
            }
        }
        n += static_cast<long long>(a.headSize) * a.skipChannels() * a.headKernel + (a.headBias ? a.headSize : 0);
    }
    if (hasPostHead) {
        int in = arrays.back().headSize;
        for (std::size_t i = 0; i < postHead.kernelSizes.size(); ++i) {
            const int out = postHead.outChannelsOf(static_cast<int>(i));
            n += static_cast<long long>(out) * in * postHead.kernelSizes[i] + out;
            in = out;
        }
    }
    return n + 1; // head scale
}

long long WaveNetConfig::stateFloats() const
{
    const long long S = lim::kMaxChunkFrames;
    const long long span = S + 2048;
    long long n = static_cast<long long>(inChannels) * S;
    for (const auto& a : arrays) {
        const long long C = a.channels, b = a.bottleneck;
        for (const auto& l : a.layers)
            n += C * (static_cast<long long>(l.dilation) * (l.kernelSize - 1) + span);
        const long long widest = std::max({C, 2 * b, static_cast<long long>(a.head1x1Out), static_cast<long long>(a.conditionSize)});
        n += S * (3 * C + 5 * b + a.head1x1Out + 4 * widest + a.conditionSize + a.headSize);
        n += a.skipChannels() * (static_cast<long long>(a.headDilation) * (a.headKernel - 1) + span);
    }
    if (hasPostHead) {
        for (int k : postHead.kernelSizes)
            n += std::max(postHead.channels, postHead.outChannels) * (k - 1 + span + S);
    }
    return n;
}

long long WaveNetConfig::receptiveField() const
{
    long long rf = 0;
    for (const auto& a : arrays)
        rf += a.receptiveField();
    if (hasPostHead) {
        for (int k : postHead.kernelSizes)
            rf += k - 1;
    }
    return rf;
}

} // namespace nam::wavenet
