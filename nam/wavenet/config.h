#pragma once

#include "nam/detail/activation.h"
#include "nam/detail/json.h"
#include "nam/detail/where.h"

#include <vector>

namespace nam::wavenet {

enum class Gating { None, Gated, Blended };

// Feature-wise modulation: a 1x1 convolution of the condition gives a scale (and a shift) per channel.
struct Film {
    bool active = false;
    bool shift = true;
    int groups = 1;
};

// The places a FiLM can act, in weight-file order.
enum FilmSlot {
    kConvPre,
    kConvPost,
    kInputMixinPre,
    kInputMixinPost,
    kActivationPre,
    kActivationPost,
    kLayer1x1Post,
    kHead1x1Post,
    kFilmSlots
};

struct LayerConfig {
    int kernelSize = 1;
    int dilation = 1;
    detail::Activation activation;
    Gating gating = Gating::None;
    detail::Activation secondary; // used when gating is not None
    int gateFactor() const { return gating == Gating::None ? 1 : 2; }
};

struct LayerArrayConfig {
    int inputSize = 1;
    int conditionSize = 1;
    int channels = 1;
    int bottleneck = 1;
    std::vector<LayerConfig> layers;
    int headSize = 1;
    int headKernel = 1;
    int headDilation = 1;
    bool headBias = false;
    bool layer1x1Active = true;
    int layer1x1Groups = 1;
    bool head1x1Active = false;
    int head1x1Out = 0;
    int head1x1Groups = 1;
    int groupsInput = 1;
    int groupsMixin = 1;
    Film films[kFilmSlots];

    // Rows of the head accumulator: what each layer adds to it.
    int skipChannels() const { return head1x1Active ? head1x1Out : bottleneck; }
    // Rows a FiLM in `slot` modulates, for a layer with the given gating.
    int filmRows(FilmSlot slot, const LayerConfig& layer) const;
    long long receptiveField() const;
};

// The optional convolutions after the last array: each conv follows the activation.
struct PostHeadConfig {
    int channels = 1;
    int outChannels = 1;
    std::vector<int> kernelSizes;
    detail::Activation activation;
    int inChannels(int i, int firstIn) const { return i == 0 ? firstIn : channels; }
    int outChannelsOf(int i) const { return i + 1 == static_cast<int>(kernelSizes.size()) ? outChannels : channels; }
};

struct WaveNetConfig {
    int inChannels = 1;
    std::vector<LayerArrayConfig> arrays;
    bool hasPostHead = false;
    PostHeadConfig postHead;

    int outputChannels() const;
    long long weightCount() const;
    // Floats of history and scratch the model keeps at the largest block size.
    long long stateFloats() const;
    // Receptive field of the layer arrays and the post head, without the leading sample.
    long long receptiveField() const;
};

// Parses and checks everything except the condition model; conditionChannels is what every array's
// condition_size must equal (the condition model's outputs, or in_channels).
WaveNetConfig parseConfig(const detail::json::Value& config, const detail::Where& where, int conditionChannels,
                          bool hasConditionModel);

} // namespace nam::wavenet
