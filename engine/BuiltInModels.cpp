#include "engine/BuiltInModels.h"

#include <array>

namespace veltrane
{
namespace
{
// In the order of the amp_model choices.
constexpr std::array<const char*, builtInModelCount> fileNames {
    "01-fender-twin-clean-bright.nam", "02-vox-ac15-topboost.nam",  "03-marshall-plexi-edge-crunch.nam",
    "04-peavey-5150-hi-gain.nam",      "05-sovtek-fuzz-stack.nam", "06-magnatone-clean.nam",
};
} // namespace

const char* builtInModelFileName(int index) noexcept
{
    return index >= 0 && index < builtInModelCount ? fileNames[static_cast<std::size_t>(index)] : "";
}

juce::File builtInModelPath(int index)
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Veltrane")
        .getChildFile("Profiles")
        .getChildFile(builtInModelFileName(index));
}
} // namespace veltrane
