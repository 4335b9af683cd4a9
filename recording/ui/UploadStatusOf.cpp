/*
 * Copies the uploader's state into a plain value, so the dialog can read it without going back to
 * the uploader.
 */
#include "recording/ui/UploadStatusOf.h"

#include "recording/TakeUploader.h"

namespace veltrane::recording::ui
{
UploadStatusView uploadStatusOf(const TakeUploader& uploader)
{
    UploadStatusView view;
    // The number is carried over unchecked, so the uploader's enum must count as the view does:
    // idle 0, working 1, blocked 2.
    view.status = static_cast<UploadStatusView::Status>(static_cast<int>(uploader.getStatus()));
    view.statusText = uploader.getStatusText();
    for (const auto& row : uploader.getTakeStatuses())
    {
        UploadStatusView::TakeRow take { row.takeId, {}, row.lastError };
        for (const auto& file : row.files)
            take.files.push_back({ file.role, file.state });
        view.takeStatuses.push_back(std::move(take));
    }
    return view;
}
} // namespace veltrane::recording::ui
