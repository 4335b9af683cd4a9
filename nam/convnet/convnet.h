#pragma once

#include "nam/detail/model_loader.h"

namespace nam::convnet {

// "ConvNet": blocks of a kernel-2 dilated convolution, optional batch norm and an activation, then a linear head.
std::unique_ptr<detail::Network> load(const detail::ArchitectureInput& input);

} // namespace nam::convnet
