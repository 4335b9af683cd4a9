#pragma once

#include <JuceHeader.h>

#include <functional>
#include <optional>
#include <vector>

namespace veltrane::recording
{
class TakeUploader;
}

namespace veltrane::recording::ui
{
// What the review dialog needs of the take uploader: its status rows, whether it is sending, and a queue rebuild.
// The editor binds it to its uploader; unbound, no take is in the queue and nothing is queued.
struct ReviewUploads
{
    enum class FileState : int
    {
        queued = 0,
        uploading = 1,
        uploaded = 2,
        failed = 3
    };

    struct File
    {
        juce::String role;
        FileState state = FileState::queued;
    };

    struct Row
    {
        juce::String takeId;
        std::vector<File> files;
    };

    std::function<std::vector<Row>()> takeStatuses;
    std::function<bool()> isWorking;
    std::function<void()> queueApprovedTakes;

    // The first row of this take, which alone counts.
    std::optional<Row> rowFor(const juce::String& takeId) const;
    bool working() const { return isWorking != nullptr && isWorking(); }
    void queue() const
    {
        if (queueApprovedTakes != nullptr)
            queueApprovedTakes();
    }
};

// The link to the editor's uploader, which must outlive the dialog.
ReviewUploads reviewUploadsOf(TakeUploader& uploader);

// The chips of a take's files across the upload strip, left to right: each strip width / files wide, kept within
// 60 ... 96, and never wider than what is left of the strip.
std::vector<juce::Rectangle<int>> uploadChipBounds(juce::Rectangle<int> strip, int fileCount);
} // namespace veltrane::recording::ui
