#include "ToneTestSupport.h"

#include "engine/BuiltInModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace veltrane::tonetest
{
namespace fs = std::filesystem;

std::vector<float> sine(double hz, float amplitude, int numSamples, double rate)
{
    std::vector<float> samples(static_cast<std::size_t>(numSamples));
    for (int i = 0; i < numSamples; ++i)
        samples[static_cast<std::size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / rate));
    return samples;
}

double amplitudeAt(const std::vector<float>& samples, double hz, int from, double rate)
{
    const int available = static_cast<int>(samples.size()) - from;
    const int cycleCount = static_cast<int>(std::floor(available * hz / rate));
    const int count = static_cast<int>(std::floor(cycleCount * rate / hz));
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double phase = 2.0 * M_PI * hz * (from + i) / rate;
        re += samples[static_cast<std::size_t>(from + i)] * std::cos(phase);
        im += samples[static_cast<std::size_t>(from + i)] * std::sin(phase);
    }
    return 2.0 * std::sqrt(re * re + im * im) / count;
}

double toDb(double ratio) { return 20.0 * std::log10(ratio); }

void removeBuiltInModels()
{
    const fs::path folder = builtInModelPath(0).getParentDirectory().getFullPathName().toStdString();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

std::string exampleModelPath(const std::string& name) { return std::string(VELTRANE_SHARED_DIR) + "/nam-models/" + name; }

void installBuiltInModel(int ampModel, const std::string& exampleModel)
{
    const fs::path target = builtInModelPath(ampModel).getFullPathName().toStdString();
    fs::create_directories(target.parent_path());
    fs::copy_file(exampleModelPath(exampleModel), target, fs::copy_options::overwrite_existing);
}

std::vector<float> readReference(const std::string& name)
{
    std::ifstream in(std::string(VELTRANE_SHARED_DIR) + "/nam-models/reference/" + name, std::ios::binary);
    std::vector<float> samples;
    double value = 0.0;
    while (in.read(reinterpret_cast<char*>(&value), sizeof value))
        samples.push_back(static_cast<float>(value));
    EXPECT_FALSE(samples.empty()) << "reference file " << name << " is missing or empty";
    return samples;
}
} // namespace veltrane::tonetest
