#pragma once

#include <memory>
#include <string>

namespace nam
{
class ModelFile;
}

namespace veltrane
{
// The model files an engine parsed last, one per path, so that switching back to an amp model whose file has not
// changed skips the parse: the file is still read, and its bytes are compared with those parsed before.
class NamModelFiles
{
public:
    NamModelFiles();
    ~NamModelFiles();
    NamModelFiles(const NamModelFiles&) = delete;
    NamModelFiles& operator=(const NamModelFiles&) = delete;

    // Throws as nam::ModelFile::read does; a file that fails is forgotten.
    nam::ModelFile read(const std::string& path);

    int size() const noexcept;

private:
    struct Entries;
    std::unique_ptr<Entries> entries;
};
} // namespace veltrane
