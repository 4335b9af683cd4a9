/*
 * Every save here is one read-change-write of the manifest on disk, so fields outside the edit
 * keep what the file holds now. The caller's own TakeManifest is not touched and has to be updated
 * separately once true comes back.
 */
#include "recording/ui/ReviewEdits.h"

namespace veltrane::recording::ui
{
bool editTakeManifest(const juce::File& folder, const std::function<void(TakeManifest&)>& change)
{
    TakeManifest fresh;
    if (!readTakeManifest(folder, fresh))
        return false;
    change(fresh);
    return writeTakeManifest(fresh);
}

bool saveTakeTitleAndNotes(const juce::File& folder, const juce::String& title, const juce::String& notes)
{
    return editTakeManifest(folder, [&](TakeManifest& m) {
        m.title = title;
        m.notes = notes;
    });
}

bool saveTakeMix(const juce::File& folder, std::optional<TakeManifest::Mix> mix)
{
    return editTakeManifest(folder, [&](TakeManifest& m) { m.mix = mix; });
}

bool markTakeApproved(const juce::File& folder)
{
    return editTakeManifest(folder, [](TakeManifest& m) { m.uploadState = TakeManifest::UploadState::approved; });
}
} // namespace veltrane::recording::ui
