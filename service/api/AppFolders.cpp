#include "service/api/AppFolders.h"

namespace veltrane
{
namespace
{
juce::File existingOrCreated(const juce::File& folder)
{
    // A file standing at the path counts as existing; the caller meets it when it uses the folder.
    if (! folder.exists())
        folder.createDirectory();
    return folder;
}
} // namespace

juce::File appDataFolder()
{
    return existingOrCreated(
        juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory).getChildFile("Veltrane"));
}

juce::File presetsFolder() { return existingOrCreated(appDataFolder().getChildFile("Presets")); }
} // namespace veltrane
