#pragma once

#include "recording/UploadStatus.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace veltrane::recording::ui
{
// What the record dialog shows of the take uploader: its overall state and one row per take it knows about.
struct UploadStatusView
{
    enum class Status : int
    {
        idle = 0,
        working = 1,
        blocked = 2
    };
    using FileState = UploadFileState;
    struct FileRow
    {
        juce::String role;
        FileState state = FileState::queued;
    };
    struct TakeRow
    {
        juce::String takeId;
        std::vector<FileRow> files;
        juce::String lastError;
    };

    Status status = Status::idle;
    juce::String statusText;
    std::vector<TakeRow> takeStatuses;

    // The first row for the take, or none.
    const TakeRow* rowFor(const juce::String& takeId) const;
};
} // namespace veltrane::recording::ui
