#pragma once

// Bounds on model sizes. Every real model is far inside them; they keep a broken or hostile file from asking for
// gigabytes of memory or minutes of prewarm before its weight count is even compared.

namespace nam::detail::limits {

constexpr int kMaxChannels = 4096;
constexpr int kMaxKernelSize = 4096;
constexpr int kMaxDilation = 1 << 20;
constexpr int kMaxLayers = 4096;
// Floats of convolution history a model may keep (64 MB).
constexpr long long kMaxStateFloats = 1LL << 24;
// Zero samples a Reset may run (about 44 s at 48 kHz).
constexpr long long kMaxPrewarmSamples = 1LL << 21;
constexpr double kMaxSampleRate = 1.0e6;
// Block the models are sized for at Reset; longer blocks are run in pieces of this size.
constexpr int kMaxChunkFrames = 2048;
// Levels of models inside models (a container's submodel with a condition model is 2).
constexpr int kMaxModelNesting = 4;
// Largest .nam file read (the largest real models are a few MB).
constexpr long long kMaxFileBytes = 256LL << 20;

} // namespace nam::detail::limits
