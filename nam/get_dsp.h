#pragma once

#include "nam/dsp.h"

#include <filesystem>
#include <memory>
#include <string>

namespace nam {

// A .nam model file read and parsed once, from which any number of identical models can be built. Copies share
// the parsed text.
class ModelFile {
public:
    // Throws std::runtime_error naming the file when it is missing, unreadable, too large, empty or not JSON.
    // When `earlier` holds exactly the bytes read now, its parse is shared instead of parsing them again.
    static ModelFile read(const std::filesystem::path& path, const ModelFile* earlier = nullptr);

    ModelFile(const ModelFile&);
    ModelFile& operator=(const ModelFile&);
    ModelFile(ModelFile&&) noexcept;
    ModelFile& operator=(ModelFile&&) noexcept;
    ~ModelFile();

    // A new model, as get_dsp() gives it; throws as get_dsp() does for a bad model. Allocates.
    std::unique_ptr<DSP> build() const;

    // Whether both were parsed from the same bytes by one parse.
    bool sharesParseWith(const ModelFile& other) const { return parsed_ == other.parsed_; }

private:
    struct Parsed;
    ModelFile(std::string file, std::shared_ptr<const Parsed> parsed);

    std::string file_;
    std::shared_ptr<const Parsed> parsed_;
};

// Reads a .nam model file (format versions 0.5.0 to 0.7.x; Linear, ConvNet, LSTM, WaveNet and SlimmableContainer).
// Every key and the exact number of weights are checked before the model is built. A bad file throws
// std::runtime_error whose message names the file and the offending key; never returns null.
// The model still needs Reset() before it plays settled audio. Allocates; call it off the audio thread.
std::unique_ptr<DSP> get_dsp(const std::filesystem::path& path);

} // namespace nam
