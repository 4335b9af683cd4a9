#include "support/TempHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace veltrane::testing
{
namespace
{
std::string& homeStore()
{
    static std::string home;
    return home;
}
} // namespace

std::string useTemporaryHome()
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "veltrane-test-home-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary HOME under " + fs::temp_directory_path().string());

    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (pattern + "/.local/share").c_str(), 1);
    unsetenv("XDG_MUSIC_DIR");
    homeStore() = pattern;
    return pattern;
}

const std::string& temporaryHome() { return homeStore(); }
} // namespace veltrane::testing
