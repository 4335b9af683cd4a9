#pragma once

#include <juce_core/juce_core.h>

namespace veltrane::bench
{
// The gear menu open over the editor in a real window on a private Xvfb screen, with an update on offer (header
// buttons and its toast), written as a PNG. standalone chooses the deliverable; the account is linked.
int menuPicture(bool standalone, const juce::File& file);
} // namespace veltrane::bench
