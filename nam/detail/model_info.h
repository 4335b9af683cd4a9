#pragma once

#include <optional>

namespace nam::detail {

// What a file says about its model besides the network itself.
struct ModelInfo {
    double expectedSampleRate = -1.0;
    std::optional<double> loudness;
    std::optional<double> inputLevel;
    std::optional<double> outputLevel;
};

} // namespace nam::detail
