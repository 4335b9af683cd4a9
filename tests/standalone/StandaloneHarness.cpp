#include "StandaloneHarness.h"

#include "support/TempHome.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <stdexcept>

extern char** environ;

namespace veltrane::testing
{
RunFolder::RunFolder(const std::string& label)
{
    namespace fs = std::filesystem;
    const fs::path base = temporaryHome().empty() ? fs::temp_directory_path() : fs::path(temporaryHome());
    root = base / uniqueName("standalone-" + label);
    fs::create_directories(root / "home");
}

RunFolder::~RunFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string RunFolder::home() const { return (root / "home").string(); }

std::string RunFolder::logPath(const std::string& name) const { return (root / (name + ".log")).string(); }

std::string RunFolder::path(const std::string& name) const { return (root / name).string(); }

juce::File RunFolder::settingsFile() const
{
    return juce::File(home()).getChildFile(".Veltrane").getChildFile("Veltrane.settings");
}

std::vector<std::string> programEnvironment(const std::string& home, Display display, const std::string& jackServer)
{
    static const std::set<std::string> replaced { "HOME",
                                                  "DISPLAY",
                                                  "WAYLAND_DISPLAY",
                                                  "XDG_CONFIG_HOME",
                                                  "XDG_DATA_HOME",
                                                  "XDG_CACHE_HOME",
                                                  "JACK_DEFAULT_SERVER",
                                                  "VELTRANE_HEADLESS",
                                                  "VELTRANE_DISABLE_UPDATE_CHECK" };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        if (replaced.count(text.substr(0, text.find('='))) == 0)
            environment.push_back(text);
    }
    environment.push_back("HOME=" + home);
    environment.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    environment.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    environment.push_back("XDG_CACHE_HOME=" + home + "/.cache");
    environment.push_back("JACK_DEFAULT_SERVER=" + jackServer);
    environment.push_back("VELTRANE_HEADLESS=1");
    environment.push_back("VELTRANE_DISABLE_UPDATE_CHECK=1");
    if (display == Display::inherited && !testDisplay().empty())
        environment.push_back("DISPLAY=" + testDisplay());
    else if (display == Display::none)
        // The framework falls back to ":0.0" when DISPLAY is unset, which finds any X server another test started.
        environment.push_back("DISPLAY=:65000");
    return environment;
}

std::string testDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr ? display : "";
}

std::string uniqueName(const std::string& stem)
{
    static std::atomic<int> counter { 0 };
    return stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

std::unique_ptr<ChildProgram> startStandalone(const RunFolder& folder, const std::vector<std::string>& environment,
                                              const std::string& logName,
                                              const std::vector<std::string>& extraArguments)
{
    std::vector<std::string> arguments { VELTRANE_STANDALONE_PROGRAM };
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return std::make_unique<ChildProgram>(arguments, environment, folder.logPath(logName));
}

std::unique_ptr<juce::PropertiesFile> openSettings(const juce::File& file)
{
    return std::make_unique<juce::PropertiesFile>(file, juce::PropertiesFile::Options());
}

juce::ValueTree decodeFilterState(const juce::String& base64)
{
    juce::MemoryBlock data;
    if (base64.isEmpty() || !data.fromBase64Encoding(base64) || data.getSize() == 0)
        return {};
    return juce::ValueTree::readFromData(data.getData(), data.getSize());
}

std::string frameworkComplaint(const std::string& output)
{
    for (const char* marker : { "JUCE Assertion failure", "Leaked objects detected" })
        if (const auto at = output.find(marker); at != std::string::npos)
        {
            const auto lineStart = output.rfind('\n', at);
            const auto begin = lineStart == std::string::npos ? 0 : lineStart + 1;
            return output.substr(begin, output.find('\n', at) - begin);
        }
    return {};
}
} // namespace veltrane::testing
