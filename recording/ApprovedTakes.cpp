#include "recording/ApprovedTakes.h"

#include "recording/PathChecks.h"

#include <algorithm>

namespace veltrane::recording
{
namespace
{
juce::Array<juce::File> takeFolders(const juce::File& root)
{
    if (! root.isDirectory())
        return {};
    return root.findChildFiles(juce::File::findDirectories, false, "*");
}

bool waitsForUpload(const TakeManifest& m)
{
    if (m.status != takeStatusComplete || m.uploadState != TakeManifest::UploadState::approved)
        return false;
    return std::any_of(m.files.begin(), m.files.end(),
                       [&](const auto& entry) { return ! entry.uploaded && takeFileExists(m, entry); });
}
} // namespace

bool takeFileExists(const TakeManifest& manifest, const TakeManifest::FileEntry& entry)
{
    const auto file = takeFile(manifest, entry);
    return file && isDirectChildOf(*file, manifest.folder) && file->existsAsFile();
}

std::vector<TakeManifest> listApprovedTakes(const juce::File& root)
{
    std::vector<TakeManifest> waiting;
    for (const auto& folder : takeFolders(root))
    {
        TakeManifest manifest;
        if (readTakeManifest(folder, manifest) && waitsForUpload(manifest))
            waiting.push_back(std::move(manifest));
    }
    std::stable_sort(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) {
        return a.createdAt.compare(b.createdAt) < 0;
    });
    return waiting;
}

bool markFileUploaded(const juce::File& root, const juce::String& takeId, const juce::String& role)
{
    for (const auto& folder : takeFolders(root))
    {
        TakeManifest manifest;
        if (! readTakeManifest(folder, manifest) || manifest.takeId != takeId)
            continue;
        // Read again just before the write, so nothing written meanwhile is lost.
        TakeManifest fresh;
        if (! folder.isDirectory() || ! readTakeManifest(folder, fresh))
            return false;
        for (auto& entry : fresh.files)
            if (entry.role == role)
            {
                entry.uploaded = true;
                return writeTakeManifest(fresh);
            }
        return false;
    }
    return false;
}
} // namespace veltrane::recording
