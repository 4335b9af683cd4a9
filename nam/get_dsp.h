#pragma once

#include "nam/dsp.h"

#include <filesystem>
#include <memory>

namespace nam {

// Reads a .nam model file (format versions 0.5.0 to 0.7.x; Linear, ConvNet, LSTM, WaveNet and SlimmableContainer).
// Every key and the exact number of weights are checked before the model is built. A bad file throws
// std::runtime_error whose message names the file and the offending key; never returns null.
// The model still needs Reset() before it plays settled audio. Allocates; call it off the audio thread.
std::unique_ptr<DSP> get_dsp(const std::filesystem::path& path);

} // namespace nam
