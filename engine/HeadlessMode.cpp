#include "engine/HeadlessMode.h"

#include <juce_core/juce_core.h>

namespace veltrane
{
bool isHeadlessMode()
{
    const auto value = juce::SystemStats::getEnvironmentVariable("VELTRANE_HEADLESS", {});
    return value.trim() == "1";
}
} // namespace veltrane
