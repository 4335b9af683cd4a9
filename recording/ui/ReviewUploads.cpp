#include "recording/ui/ReviewUploads.h"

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

std::vector<juce::Rectangle<int>> uploadChipBounds(juce::Rectangle<int> strip, int fileCount)
{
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
