#pragma once

#include "nam/detail/json.h"
#include "nam/detail/model_info.h"
#include "nam/detail/network.h"
#include "nam/detail/where.h"

#include <memory>
#include <vector>

namespace nam::detail {

struct LoadedModel {
    std::unique_ptr<Network> network;
    ModelInfo info;
};

// What an architecture's loader gets: its config, its weights and where they are in the file.
struct ArchitectureInput {
    const json::Value& config;
    const std::vector<float>& weights;
    const Where& configWhere;
    const Where& weightsWhere;
    double sampleRate; // the model's own, -1 when unknown
    int depth;         // 0 for the file's root; nested models (condition models, submodels) count up
};

// Reads one complete model object: the file's root, a WaveNet's condition model or a container's submodel.
// depth: 0 for the root, the parent's depth + 1 for a nested model.
LoadedModel loadModel(const json::Value& object, const Where& where, int depth = 0);

// Fails at "weights" unless the file holds exactly the number the config needs.
void checkWeightCount(long long needed, std::size_t given, const Where& weightsWhere);

// Fails when a model would keep more than the allowed amount of state or prewarm for too long.
void checkModelSize(long long stateFloats, long long prewarmSamples, const Where& configWhere);

} // namespace nam::detail
