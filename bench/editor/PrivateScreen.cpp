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
} // namespace veltrane::bench
