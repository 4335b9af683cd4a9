#pragma once

// Helpers shared by the model tests: example model paths, the reference signal and outputs, rendering with block
// patterns, and writing mutated copies of model files.

#include "nam/get_dsp.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace nam_test {

std::filesystem::path modelPath(const std::string& name);     // in nam-models/
std::filesystem::path referencePath(const std::string& name); // in nam-models/reference/

std::string readBytes(const std::filesystem::path& path);
std::vector<double> readF64(const std::filesystem::path& path);
const std::vector<double>& referenceInput(); // the 2-s test signal
// A model file's name without folder and extension, for parameterised test names.
std::string testName(const char* model);

// Resets for maxBlock (default: the largest block), then runs `in` through the model in the given block sizes,
// taken in turn.
std::vector<double> render(nam::DSP& model, const std::vector<double>& in, const std::vector<int>& blocks,
                           int maxBlock = 0);
std::vector<double> renderFile(const std::string& model, const std::vector<int>& blocks, int maxBlock = 0);

struct Difference {
    double maxAbs = 0.0;
    double rms = 0.0;    // RMS of the difference
    double refRms = 0.0; // RMS of the reference
    std::size_t firstDifferent = 0;
};
Difference compare(const std::vector<double>& reference, const std::vector<double>& actual, std::size_t from = 0);

nlohmann::json readJson(const std::filesystem::path& path);

// A folder for files a test writes; removed when the test binary ends.
std::filesystem::path scratchDir();
std::filesystem::path writeScratch(const std::string& name, const std::string& text);
std::filesystem::path writeScratch(const std::string& name, const nlohmann::json& model);

// A small ConvNet with deterministic weights: channels 2, dilations {1, 2}, Tanh, with or without batch norm.
nlohmann::json makeConvNet(bool batchnorm);

} // namespace nam_test
