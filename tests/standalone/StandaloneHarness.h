#pragma once

#include "ChildProgram.h"

#include <JuceHeader.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace veltrane::testing
{
// Generous bounds that only catch a hang; a healthy run takes a fraction of them.
inline constexpr std::chrono::milliseconds startBound { 30000 };
inline constexpr std::chrono::milliseconds quitBound { 30000 };

// A fresh folder for one run of the program: its HOME and the logs. Removed afterwards.
class RunFolder
{
public:
    explicit RunFolder(const std::string& label);
    ~RunFolder();

    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    std::string home() const;
    std::string logPath(const std::string& name) const;
    // A file or folder of that name beside the HOME.
    std::string path(const std::string& name) const;
    // Where the framework keeps the program's settings on Linux for the name "Veltrane".
    juce::File settingsFile() const;

private:
    std::filesystem::path root;
};

enum class Display
{
    none,     // no DISPLAY at all: the program has to run without a window
    inherited // the test's own DISPLAY (a virtual server when run through xvfb-run)
};

// The test's environment with HOME, the display and the JACK server replaced, headless mode on. A JACK server name
// that no server uses keeps the program away from any real sound server on the machine.
std::vector<std::string> programEnvironment(const std::string& home, Display display, const std::string& jackServer);

// The test's own DISPLAY, or empty.
std::string testDisplay();

// A name no other run of this or a parallel test process uses.
std::string uniqueName(const std::string& stem);

// The standalone program started with `extraArguments`.
std::unique_ptr<ChildProgram> startStandalone(const RunFolder& folder, const std::vector<std::string>& environment,
                                              const std::string& logName,
                                              const std::vector<std::string>& extraArguments = {});

// The settings file read the way the program reads it.
std::unique_ptr<juce::PropertiesFile> openSettings(const juce::File& file);

// The processor state kept as "filterState", decoded; invalid when missing or unreadable.
juce::ValueTree decodeFilterState(const juce::String& base64);

// A line the framework prints for a failed assertion or a leaked object, or empty.
std::string frameworkComplaint(const std::string& output);
} // namespace veltrane::testing
