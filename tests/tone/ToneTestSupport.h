#pragma once

// Signals, level measurement and built-in model files for the tone engine tests.

#include <string>
#include <vector>

namespace veltrane::tonetest
{
inline constexpr double testRate = 48000.0;

std::vector<float> sine(double hz, float amplitude, int numSamples, double rate = testRate);

// Amplitude of the hz component of samples[from..], by correlation over whole cycles.
double amplitudeAt(const std::vector<float>& samples, double hz, int from, double rate = testRate);

double toDb(double ratio);

// The folder the engine looks for built-in models in, emptied; and one example model copied in under the built-in
// file name of an amp model.
void removeBuiltInModels();
void installBuiltInModel(int ampModel, const std::string& exampleModel);

std::string exampleModelPath(const std::string& name);

// Raw little-endian float64 samples of a reference file, as floats.
std::vector<float> readReference(const std::string& name);
} // namespace veltrane::tonetest
