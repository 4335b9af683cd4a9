#pragma once

#include "nam/detail/model_loader.h"

namespace nam::linear {

// "Linear": an impulse response, y[t] = sum over j of w[j] x[t - j] + bias.
std::unique_ptr<detail::Network> load(const detail::ArchitectureInput& input);

} // namespace nam::linear
