#include "nam/wavenet/config.h"

#include "nam/detail/config_reader.h"
#include "nam/detail/limits.h"

#include <algorithm>
#include <string>

namespace nam::wavenet {

namespace {

using namespace nam::detail;
namespace lim = nam::detail::limits;

constexpr const char* kFilmKeys[kFilmSlots] = {
    "conv_pre_film",       "conv_post_film",       "input_mixin_pre_film", "input_mixin_post_film",
    "activation_pre_film", "activation_post_film", "layer1x1_post_film",   "head1x1_post_film",
};

int intIn(const json::Value& object, const char* key, const Where& where)
{
    return requireInt(object, key, where, 1, lim::kMaxChannels);
}

// A value given once for all layers or as an array with one entry per layer.
template <typename F>
void perLayer(const json::Value& value, const Where& where, std::size_t layers, F read)
{
    if (value.isArray()) {
        if (value.size() != layers)
            where.fail("has " + std::to_string(value.size()) + " entries but there are " + std::to_string(layers) +
                       " layers");
        for (std::size_t i = 0; i < layers; ++i)
            read(i, value.at(i), where.index(i));
    } else {
        for (std::size_t i = 0; i < layers; ++i)
            read(i, value, where);
    }
}

Gating parseGating(const json::Value& value, const Where& where)
{
    const std::string_view s = asString(value, where);
    if (s == "none")
        return Gating::None;
    if (s == "gated")
        return Gating::Gated;
    if (s == "blended")
        return Gating::Blended;
    where.fail("unknown gating mode " + quoted(s) + " (expected \"none\", \"gated\" or \"blended\")");
}

Film parseFilm(const json::Value& value, const Where& where)
{
    Film f;
    if (value.isBool()) {
        f.active = value.asBool();
        return f;
    }
    if (!value.isObject())
        where.fail(std::string("must be false or an object, not ") + json::kindName(value.kind()));
    f.active = optionalBool(value, "active", where, true);
    f.shift = optionalBool(value, "shift", where, true);
    f.groups = optionalInt(value, "groups", where, 1, 1, lim::kMaxChannels);
    return f;
}

void checkDivides(int groups, int channels, const Where& where, const char* what)
{
    if (channels % groups != 0)
        where.fail(std::to_string(groups) + " groups do not divide the " + std::to_string(channels) + " " + what);
}

void parseSlimmable(const json::Value& value, const Where& where, int channels)
{
    requireObject(value, where);
    json::Value method;
    if (!optionalMember(value, "method", method))
        where.key("method").fail("missing");
    const std::string_view m = asString(method, where.key("method"));
    if (m.empty())
        return;
    if (m != "slice_channels_uniform")
        where.key("method").fail("unknown slimming method " + quoted(m));
    // This reader always runs the full-width model; the list must still describe it.
    const json::Value kwargs = requireMember(value, "kwargs", where);
    const Where kw = where.key("kwargs");
    const std::vector<int> allowed =
        asIntArray(requireMember(kwargs, "allowed_channels", kw), kw.key("allowed_channels"), 1, channels);
    if (allowed.empty())
        kw.key("allowed_channels").fail("must not be empty");
}

LayerArrayConfig parseArray(const json::Value& a, const Where& where)
{
    requireObject(a, where);
    LayerArrayConfig c;
    c.inputSize = intIn(a, "input_size", where);
    c.conditionSize = intIn(a, "condition_size", where);
    c.channels = intIn(a, "channels", where);
    c.bottleneck = optionalInt(a, "bottleneck", where, c.channels, 1, lim::kMaxChannels);

    const std::vector<int> dilations =
        asIntArray(requireMember(a, "dilations", where), where.key("dilations"), 1, lim::kMaxDilation);
    if (dilations.empty())
        where.key("dilations").fail("must list at least one layer");
    if (dilations.size() > static_cast<std::size_t>(lim::kMaxLayers))
        where.key("dilations").fail("lists too many layers");
    const std::size_t layers = dilations.size();
    c.layers.resize(layers);
    for (std::size_t i = 0; i < layers; ++i)
        c.layers[i].dilation = dilations[i];

    json::Value kernelSize, kernelSizes;
    const bool hasSize = optionalMember(a, "kernel_size", kernelSize);
    const bool hasSizes = optionalMember(a, "kernel_sizes", kernelSizes);
    if (hasSize && hasSizes)
        where.key("kernel_sizes").fail("give either kernel_size or kernel_sizes, not both");
    if (!hasSize && !hasSizes)
        where.key("kernel_size").fail("missing (give kernel_size or kernel_sizes)");
    if (hasSize) {
        const int k = asInt(kernelSize, where.key("kernel_size"), 1, lim::kMaxKernelSize);
        for (auto& l : c.layers)
            l.kernelSize = k;
    } else {
        const Where kw = where.key("kernel_sizes");
        if (!kernelSizes.isArray())
            kw.fail(std::string("must be an array, not ") + json::kindName(kernelSizes.kind()));
        perLayer(kernelSizes, kw, layers, [&](std::size_t i, const json::Value& v, const Where& w) {
            c.layers[i].kernelSize = asInt(v, w, 1, lim::kMaxKernelSize);
        });
    }

    perLayer(requireMember(a, "activation", where), where.key("activation"), layers,
             [&](std::size_t i, const json::Value& v, const Where& w) {
                 c.layers[i].activation = parseActivation(v, w);
                 checkActivationRows(c.layers[i].activation, c.bottleneck, w);
             });

    json::Value gating;
    if (optionalMember(a, "gating_mode", gating)) {
        perLayer(gating, where.key("gating_mode"), layers,
                 [&](std::size_t i, const json::Value& v, const Where& w) { c.layers[i].gating = parseGating(v, w); });
    } else if (optionalMember(a, "gated", gating)) {
        const Gating g = asBool(gating, where.key("gated")) ? Gating::Gated : Gating::None;
        for (auto& l : c.layers)
            l.gating = g;
    }

    Activation sigmoid;
    sigmoid.kind = ActivationKind::Sigmoid;
    for (auto& l : c.layers)
        l.secondary = sigmoid;
    json::Value secondary;
    if (optionalMember(a, "secondary_activation", secondary)) {
        perLayer(secondary, where.key("secondary_activation"), layers,
                 [&](std::size_t i, const json::Value& v, const Where& w) {
                     // Only gated and blended layers have a second activation; entries for others are ignored.
                     if (c.layers[i].gating != Gating::None && !v.isNull()) {
                         c.layers[i].secondary = parseActivation(v, w);
                         checkActivationRows(c.layers[i].secondary, c.bottleneck, w);
                     }
                 });
    }

    json::Value head;
    if (optionalMember(a, "head", head)) {
        const Where hw = where.key("head");
        requireObject(head, hw);
        c.headSize = intIn(head, "out_channels", hw);
        c.headKernel = requireInt(head, "kernel_size", hw, 1, lim::kMaxKernelSize);
        c.headBias = requireBool(head, "bias", hw);
        c.headDilation = optionalInt(head, "head_dilation", hw, 1, 1, lim::kMaxDilation);
    } else {
        json::Value v;
        if (!optionalMember(a, "head_size", v))
            where.key("head").fail("missing (give a \"head\" object, or \"head_size\" and \"head_bias\")");
        c.headSize = intIn(a, "head_size", where);
        c.headBias = requireBool(a, "head_bias", where);
    }

    json::Value obj;
    if (optionalMember(a, "layer1x1", obj)) {
        const Where w = where.key("layer1x1");
        c.layer1x1Active = requireBool(obj, "active", w);
        c.layer1x1Groups = requireInt(obj, "groups", w, 1, lim::kMaxChannels);
    }
    if (optionalMember(a, "head1x1", obj)) {
        const Where w = where.key("head1x1");
        c.head1x1Active = requireBool(obj, "active", w);
        c.head1x1Out = intIn(obj, "out_channels", w);
        c.head1x1Groups = requireInt(obj, "groups", w, 1, lim::kMaxChannels);
    }
    c.groupsInput = optionalInt(a, "groups_input", where, 1, 1, lim::kMaxChannels);
    c.groupsMixin = optionalInt(a, "groups_input_mixin", where, 1, 1, lim::kMaxChannels);
    for (int s = 0; s < kFilmSlots; ++s) {
        json::Value f;
        if (optionalMember(a, kFilmKeys[s], f))
            c.films[s] = parseFilm(f, where.key(kFilmKeys[s]));
    }
    json::Value slim;
    if (optionalMember(a, "slimmable", slim))
        parseSlimmable(slim, where.key("slimmable"), c.channels);

    // Shapes that the layers' matrices must fit.
    const int b = c.bottleneck;
    if (!c.layer1x1Active && b != c.channels)
        where.key("bottleneck").fail("must equal channels (" + std::to_string(c.channels) +
                                     ") when layer1x1 is inactive, got " + std::to_string(b));
    checkDivides(c.groupsInput, c.channels, where.key("groups_input"), "channels");
    checkDivides(c.groupsMixin, c.conditionSize, where.key("groups_input_mixin"), "condition channels");
    if (c.layer1x1Active) {
        checkDivides(c.layer1x1Groups, b, where.key("layer1x1").key("groups"), "bottleneck channels");
        checkDivides(c.layer1x1Groups, c.channels, where.key("layer1x1").key("groups"), "channels");
    }
    if (c.head1x1Active) {
        checkDivides(c.head1x1Groups, b, where.key("head1x1").key("groups"), "bottleneck channels");
        checkDivides(c.head1x1Groups, c.head1x1Out, where.key("head1x1").key("groups"), "head1x1 outputs");
    }
    for (std::size_t i = 0; i < layers; ++i) {
        const LayerConfig& l = c.layers[i];
        const int rows = l.gateFactor() * b;
        checkDivides(c.groupsInput, rows, where.key("groups_input"), "convolution outputs");
        checkDivides(c.groupsMixin, rows, where.key("groups_input_mixin"), "input mixin outputs");
        for (int s = 0; s < kFilmSlots; ++s) {
            const Film& f = c.films[s];
            if (!f.active)
                continue;
            const Where fw = where.key(kFilmKeys[s]).key("groups");
            checkDivides(f.groups, c.conditionSize, fw, "condition channels");
            checkDivides(f.groups, (f.shift ? 2 : 1) * c.filmRows(static_cast<FilmSlot>(s), l), fw, "FiLM outputs");
        }
    }
    return c;
}

PostHeadConfig parsePostHead(const json::Value& h, const Where& where, int lastHeadSize)
{
    requireObject(h, where);
    PostHeadConfig p;
    p.channels = intIn(h, "channels", where);
    p.outChannels = intIn(h, "out_channels", where);
    p.kernelSizes = asIntArray(requireMember(h, "kernel_sizes", where), where.key("kernel_sizes"), 1,
                               lim::kMaxKernelSize);
    if (p.kernelSizes.empty())
        where.key("kernel_sizes").fail("must list at least one convolution");
    if (p.kernelSizes.size() > static_cast<std::size_t>(lim::kMaxLayers))
        where.key("kernel_sizes").fail("lists too many convolutions");
    p.activation = parseActivation(requireMember(h, "activation", where), where.key("activation"));
    json::Value in;
    if (optionalMember(h, "in_channels", in)) {
        const int given = asInt(in, where.key("in_channels"), 1, lim::kMaxChannels);
        if (given != lastHeadSize)
            where.key("in_channels").fail("must equal the last layer array's head size (" +
                                          std::to_string(lastHeadSize) + "), got " + std::to_string(given));
    }
    for (std::size_t i = 0; i < p.kernelSizes.size(); ++i)
        checkActivationRows(p.activation, p.inChannels(static_cast<int>(i), lastHeadSize), where.key("activation"));
    return p;
}

} // namespace

WaveNetConfig parseConfig(const json::Value& config, const Where& where, int conditionModelOutputs,
                          bool hasConditionModel)
{
    WaveNetConfig w;
    w.inChannels = optionalInt(config, "in_channels", where, 1, 1, lim::kMaxChannels);
    const json::Value layers = requireMember(config, "layers", where);
    const Where lw = where.key("layers");
    if (!layers.isArray() || layers.size() == 0)
        lw.fail("must be a non-empty array of layer arrays");
    if (layers.size() > static_cast<std::size_t>(lim::kMaxLayers))
        lw.fail("has too many layer arrays");
    for (std::size_t i = 0; i < layers.size(); ++i)
        w.arrays.push_back(parseArray(layers.at(i), lw.index(i)));

    // The value is ignored (the last weight is the scale used) but trained files always carry it.
    asNumber(requireMember(config, "head_scale", where), where.key("head_scale"));

    const int conditionChannels = hasConditionModel ? conditionModelOutputs : w.inChannels;
    for (std::size_t i = 0; i < w.arrays.size(); ++i) {
        const LayerArrayConfig& a = w.arrays[i];
        const Where aw = lw.index(i);
        if (a.conditionSize != conditionChannels) {
            aw.key("condition_size").fail("must be " + std::to_string(conditionChannels) + " (the " +
                                          (hasConditionModel ? "condition model's outputs" : "input channels") +
                                          "), got " + std::to_string(a.conditionSize));
        }
        if (i == 0) {
            if (a.inputSize != w.inChannels)
                aw.key("input_size").fail("must equal in_channels (" + std::to_string(w.inChannels) + "), got " +
                                          std::to_string(a.inputSize));
            continue;
        }
        const LayerArrayConfig& prev = w.arrays[i - 1];
        if (a.channels != prev.headSize)
            aw.key("channels").fail("must equal the head size of layer array " + std::to_string(i - 1) + " (" +
                                    std::to_string(prev.headSize) + "), got " + std::to_string(a.channels));
        if (a.skipChannels() != prev.headSize)
            aw.fail("its head input has " + std::to_string(a.skipChannels()) +
                    " channels but layer array " + std::to_string(i - 1) + " hands on " +
                    std::to_string(prev.headSize));
        if (a.inputSize != prev.channels)
            aw.key("input_size").fail("must equal the channels of layer array " + std::to_string(i - 1) + " (" +
                                      std::to_string(prev.channels) + "), got " + std::to_string(a.inputSize));
    }

    json::Value head;
    if (optionalMember(config, "head", head)) {
        w.hasPostHead = true;
        w.postHead = parsePostHead(head, where.key("head"), w.arrays.back().headSize);
    }
    return w;
}

} // namespace nam::wavenet
