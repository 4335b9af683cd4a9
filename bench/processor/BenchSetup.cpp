#include "BenchSetup.h"

#include "engine/BuiltInModels.h"
#include "support/TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace veltrane::bench
{
namespace fs = std::filesystem;

std::string prepareEnvironment(const int* ampModels, int count)
{
    const auto home = testing::useTemporaryHome();
    setenv("VELTRANE_HEADLESS", "1", 1);

    const fs::path source = fs::path(VELTRANE_SHARED_DIR) / "nam-models" / benchModelFile;
    if (!fs::is_regular_file(source))
        throw std::runtime_error("example model missing: " + source.string());
    for (int i = 0; i < count; ++i)
    {
        const fs::path target = builtInModelPath(ampModels[i]).getFullPathName().toStdString();
        fs::create_directories(target.parent_path());
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    }
    return home;
}

void removeEnvironment(const std::string& home)
{
    std::error_code ignored;
    fs::remove_all(home, ignored);
}
} // namespace veltrane::bench
