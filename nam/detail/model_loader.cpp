#include "nam/detail/model_loader.h"

#include "nam/container/slimmable_container.h"
#include "nam/convnet/convnet.h"
#include "nam/detail/config_reader.h"
#include "nam/detail/limits.h"
#include "nam/detail/version.h"
#include "nam/detail/weights.h"
#include "nam/linear/linear.h"
#include "nam/lstm/lstm.h"
#include "nam/wavenet/wavenet.h"

#include <string>

namespace nam::detail {

namespace {

using ArchitectureLoader = std::unique_ptr<Network> (*)(const ArchitectureInput& input);

struct Architecture {
    const char* name;
    ArchitectureLoader load;
};

constexpr Architecture kArchitectures[] = {
    {"Linear", linear::load},
    {"ConvNet", convnet::load},
    {"LSTM", lstm::load},
    {"WaveNet", wavenet::load},
    {"SlimmableContainer", container::loadSlimmable},
};

// Checked in this order, so a file missing several names the first.
constexpr const char* kRequiredKeys[] = {"version", "architecture", "config", "weights"};

std::optional<double> readLevel(const json::Value& metadata, const char* key, const Where& where, bool asFloat)
{
    json::Value v;
    if (!optionalMember(metadata, key, v))
        return std::nullopt;
    const double d = asNumber(v, where.key(key));
    if (!(d >= -1e6 && d <= 1e6))
        where.key(key).fail("is out of range");
    // The input and output levels are kept in single precision, as trained files expect.
    return asFloat ? static_cast<double>(static_cast<float>(d)) : d;
}

ModelInfo readInfo(const json::Value& object, const Where& where)
{
    ModelInfo info;
    json::Value rate;
    if (object.find("sample_rate", rate)) {
        const Where rw = where.key("sample_rate");
        const double r = asNumber(rate, rw);
        if (!(r > 0.0 && r <= limits::kMaxSampleRate))
            rw.fail("must be a positive rate of at most " + formatNumber(limits::kMaxSampleRate) + " Hz, got " +
                    formatNumber(r));
        info.expectedSampleRate = r;
    }
    json::Value metadata;
    if (optionalMember(object, "metadata", metadata)) {
        const Where mw = where.key("metadata");
        requireObject(metadata, mw);
        info.loudness = readLevel(metadata, "loudness", mw, false);
        info.inputLevel = readLevel(metadata, "input_level_dbu", mw, true);
        info.outputLevel = readLevel(metadata, "output_level_dbu", mw, true);
    }
    return info;
}

} // namespace

LoadedModel loadModel(const json::Value& object, const Where& where, int depth)
{
    if (depth > limits::kMaxModelNesting)
        where.fail("models are nested too deeply");
    if (!object.isObject())
        where.fail(std::string("a model must be a JSON object, not ") + json::kindName(object.kind()));
    for (const char* key : kRequiredKeys) {
        json::Value v;
        if (!object.find(key, v))
            where.key(key).fail("missing");
    }
    json::Value version, architecture, config, weightsValue;
    object.find("version", version);
    object.find("architecture", architecture);
    object.find("config", config);
    object.find("weights", weightsValue);

    checkVersion(version, where.key("version"));
    const Where archWhere = where.key("architecture");
    const std::string_view name = asString(architecture, archWhere);
    const Architecture* arch = nullptr;
    for (const auto& a : kArchitectures) {
        if (name == a.name)
            arch = &a;
    }
    if (arch == nullptr)
        archWhere.fail("unknown architecture " + quoted(name) +
                       " (known: Linear, ConvNet, LSTM, WaveNet, SlimmableContainer)");

    const Where configWhere = where.key("config");
    requireObject(config, configWhere);
    const Where weightsWhere = where.key("weights");
    const std::vector<float> weights = readWeights(weightsValue, weightsWhere);

    LoadedModel model;
    model.info = readInfo(object, where);
    const ArchitectureInput input{config, weights, configWhere, weightsWhere, model.info.expectedSampleRate, depth};
    model.network = arch->load(input);
    return model;
}

void checkWeightCount(long long needed, std::size_t given, const Where& weightsWhere)
{
    if (needed != static_cast<long long>(given)) {
        weightsWhere.fail("the config needs " + std::to_string(needed) + " weights but the file has " +
                          std::to_string(given));
    }
}

void checkModelSize(long long stateFloats, long long prewarmSamples, const Where& configWhere)
{
    if (stateFloats > limits::kMaxStateFloats)
        configWhere.fail("the model would need " + std::to_string(stateFloats / (1 << 18)) +
                         " MB of state, more than this reader allows");
    if (prewarmSamples > limits::kMaxPrewarmSamples)
        configWhere.fail("the model's receptive field of " + std::to_string(prewarmSamples) +
                         " samples is larger than this reader allows");
}

} // namespace nam::detail
