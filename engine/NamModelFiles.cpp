#include "engine/NamModelFiles.h"

#include "engine/BuiltInModels.h"
#include "nam/get_dsp.h"

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

namespace veltrane
{
// Newest last; as many as there are built-in models, so every one of them can be switched back to.
struct NamModelFiles::Entries
{
    std::vector<std::pair<std::string, nam::ModelFile>> files;
};

NamModelFiles::NamModelFiles() : entries(std::make_unique<Entries>()) {}
NamModelFiles::~NamModelFiles() = default;

nam::ModelFile NamModelFiles::read(const std::string& path)
{
    auto& files = entries->files;
    const auto found = std::find_if(files.begin(), files.end(), [&](const auto& entry) { return entry.first == path; });
    const nam::ModelFile* earlier = found != files.end() ? &found->second : nullptr;
    try
    {
        nam::ModelFile file = nam::ModelFile::read(std::filesystem::u8path(path), earlier);
        if (found != files.end())
            files.erase(found);
        else if (files.size() >= static_cast<std::size_t>(builtInModelCount))
            files.erase(files.begin());
        files.emplace_back(path, file);
        return file;
    }
    catch (...)
    {
        if (found != files.end())
            files.erase(found);
        throw;
    }
}

int NamModelFiles::size() const noexcept { return static_cast<int>(entries->files.size()); }
} // namespace veltrane
