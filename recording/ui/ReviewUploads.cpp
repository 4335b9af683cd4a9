/*
 * Gives the review dialog a view of the uploader through three callbacks, and lays out the file
 * chips. Each takeStatuses call builds new rows from the uploader's current state, so a row
 * already handed out does not change with later progress.
 */
#include "recording/ui/ReviewUploads.h"

#include "recording/TakeUploader.h"

#include <algorithm>

namespace veltrane::recording::ui
{
std::optional<ReviewUploads::Row> ReviewUploads::rowFor(const juce::String& takeId) const
{
    if (takeStatuses == nullptr)
        return std::nullopt;
    for (auto& row : takeStatuses())
        if (row.takeId == takeId)
            return row;
    return std::nullopt;
}

ReviewUploads reviewUploadsOf(TakeUploader& uploader)
{
    ReviewUploads link;
    link.takeStatuses = [&uploader] {
        std::vector<ReviewUploads::Row> rows;
        for (const auto& status : uploader.getTakeStatuses())
        {
            ReviewUploads::Row row { status.takeId, {} };
            // The state is carried over by number, so both enums must keep the same values.
            for (const auto& file : status.files)
                row.files.push_back({ file.role, static_cast<ReviewUploads::FileState>(static_cast<int>(file.state)) });
            rows.push_back(std::move(row));
        }
        return rows;
    };
    link.isWorking = [&uploader] { return uploader.getStatus() == TakeUploader::Status::working; };
    link.queueApprovedTakes = [&uploader] { uploader.queueApprovedTakes(); };
    return link;
}

std::vector<juce::Rectangle<int>> uploadChipBounds(juce::Rectangle<int> strip, int fileCount)
{
    // At least one file is assumed, to avoid dividing by zero. A strip of 400 with 10 files gives
    // 40, raised to 60: six full chips fit, the seventh gets 40 and the rest are dropped.
    const int chipWidth = std::clamp(strip.getWidth() / std::max(1, fileCount), 60, 96);
    std::vector<juce::Rectangle<int>> chips;
    int x = strip.getX();
    for (int i = 0; i < fileCount; ++i)
    {
        const int width = std::min(chipWidth, strip.getRight() - x);
        if (width <= 0)
            break;
        chips.emplace_back(x, strip.getY(), width, strip.getHeight());
        x += width;
    }
    return chips;
}
} // namespace veltrane::recording::ui
