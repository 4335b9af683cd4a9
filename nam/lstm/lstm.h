#pragma once

#include "nam/detail/model_loader.h"

namespace nam::lstm {

// "LSTM": stacked LSTM layers one sample at a time, then a linear head on the last hidden state.
std::unique_ptr<detail::Network> load(const detail::ArchitectureInput& input);

} // namespace nam::lstm
