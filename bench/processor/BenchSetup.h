#pragma once

#include <string>

namespace veltrane::bench
{
// The example capture that every built-in amp model is measured with.
inline constexpr const char* benchModelFile = "wavenet_a1_standard.nam";

// Starts the bench's environment: a fresh temporary HOME (the user's own files stay untouched), headless mode, and
// the example capture copied in under the built-in file names of the given amp models. Returns the HOME folder.
std::string prepareEnvironment(const int* ampModels, int count);

// Removes the temporary HOME again.
void removeEnvironment(const std::string& home);
} // namespace veltrane::bench
