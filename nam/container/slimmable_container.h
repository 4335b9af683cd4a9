#pragma once

#include "nam/detail/model_loader.h"

namespace nam::container {

// "SlimmableContainer": submodels of rising size; this reader plays the largest (the last), as a host does by
// default. Every submodel is still read and checked.
std::unique_ptr<detail::Network> loadSlimmable(const detail::ArchitectureInput& input);

} // namespace nam::container
