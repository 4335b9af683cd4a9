#pragma once

#include "support/VirtualDisplay.h"

#include <juce_core/juce_core.h>

namespace veltrane::bench
{
// Points this process at the private Xvfb screen before the framework starts, and keeps X errors of a bare server
// (no window manager, some atoms missing) from ending it. False, with a message, when the server did not start.
bool enterPrivateScreen(const testing::VirtualDisplay& display);

// Writes the whole screen to a PNG file with ImageMagick's import, and says so; true when the file was written.
bool grabScreen(const testing::VirtualDisplay& display, const juce::File& file);
} // namespace veltrane::bench
