#pragma once

#include "support/VirtualDisplay.h"

namespace veltrane::bench
{
// Points this process at the private Xvfb screen before the framework starts, and keeps X errors of a bare server
// (no window manager, some atoms missing) from ending it. False, with a message, when the server did not start.
bool enterPrivateScreen(const testing::VirtualDisplay& display);
} // namespace veltrane::bench
