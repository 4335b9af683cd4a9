/*
 * Copies the licence texts compiled into the program to a folder on disk, matching resource names
 * and file names by their shared index.
 */
#include "dialogs/LicensesFolder.h"

#include "service/api/AppFolders.h"

#include <LicenseTexts.h>

namespace veltrane::ui
{
juce::File licensesFolder() { return appDataFolder().getChildFile("Licenses"); }

juce::StringArray licenseTextNames()
{
    juce::StringArray names;
    for (int i = 0; i < LicenseTexts::namedResourceListSize; ++i)
        names.add(LicenseTexts::originalFilenames[i]);
    return names;
}

bool installLicenseTexts(const juce::File& folder)
{
    if (!folder.isDirectory() && !folder.createDirectory())
        return false;
    bool allInPlace = true;
    // A failed file does not end the loop; the remaining texts are still written and only the
    // result turns false.
    for (int i = 0; i < LicenseTexts::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* data = LicenseTexts::getNamedResource(LicenseTexts::namedResourceList[i], size);
        const auto target = folder.getChildFile(LicenseTexts::originalFilenames[i]);
        juce::MemoryBlock existing;
        // Size is compared first, so memcmp() never reads past the shorter of the two.
        if (target.existsAsFile() && target.loadFileAsData(existing) && existing.getSize() == (size_t) size
            && std::memcmp(existing.getData(), data, (size_t) size) == 0)
            continue;
        // replaceWithData() writes a temporary file and then swaps it in.
        allInPlace &= target.replaceWithData(data, (size_t) size);
    }
    return allInPlace;
}
} // namespace veltrane::ui
