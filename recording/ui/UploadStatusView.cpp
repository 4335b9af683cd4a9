/*
 * Searches the rows in order; the returned pointer lasts only until takeStatuses changes or is
 * destroyed.
 */
#include "recording/ui/UploadStatusView.h"

namespace veltrane::recording::ui
{
const UploadStatusView::TakeRow* UploadStatusView::rowFor(const juce::String& takeId) const
{
    for (const auto& row : takeStatuses)
        if (row.takeId == takeId)
            return &row;
    return nullptr;
}
} // namespace veltrane::recording::ui
