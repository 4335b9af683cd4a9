#pragma once

#include "nam/detail/model_loader.h"

namespace nam::wavenet {

// "WaveNet": stacks of dilated causal convolutions (see config.h for every option).
std::unique_ptr<detail::Network> load(const detail::ArchitectureInput& input);

} // namespace nam::wavenet
