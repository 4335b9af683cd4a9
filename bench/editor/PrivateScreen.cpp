#include "PrivateScreen.h"

#include "X11Windows.h"

#include <cstdio>
#include <cstdlib>

namespace veltrane::bench
{
bool enterPrivateScreen(const testing::VirtualDisplay& display)
{
    if (!display.isRunning())
    {
        std::fprintf(stderr, "Xvfb did not start\n");
        return false;
    }
    setenv("DISPLAY", display.name().c_str(), 1);
    testing::ignoreXErrors();
    return true;
}

bool grabScreen(const testing::VirtualDisplay& display, const juce::File& file)
{
    bool written = false;
    juce::ChildProcess grab;
    if (grab.start(juce::StringArray { "import", "-display", display.name().c_str(), "-window", "root",
                                       file.getFullPathName() }))
    {
        grab.waitForProcessToFinish(30000);
        written = grab.getExitCode() == 0 && file.existsAsFile();
    }
    std::printf("%s %s\n", written ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8());
    return written;
}
} // namespace veltrane::bench
