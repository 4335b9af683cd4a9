#pragma once

#include <string>
#include <sys/types.h>

namespace veltrane::testing
{
// A private Xvfb server of one screen, started by the program that needs a real window and stopped with it, so no
// run ever touches the user's desktop. Set DISPLAY to name() before the framework opens its first window.
class VirtualDisplay
{
public:
    VirtualDisplay(int width, int height);
    ~VirtualDisplay();

    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when Xvfb could not be started.
    const std::string& name() const noexcept { return displayName; }
    bool isRunning() const noexcept { return !displayName.empty(); }

private:
    // False when no further display number is worth trying.
    bool start(int number, int width, int height);

    pid_t serverPid = -1;
    std::string displayName;
};
} // namespace veltrane::testing
