/*
 * Picks the editor window's first size by scaling the fixed design size down to the display, then
 * raising it to the minimum.
 */
#include "editor/EditorSizing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

namespace veltrane::editorsize
{
juce::Point<int> initialSize(std::optional<juce::Rectangle<int>> userArea)
{
    if (!userArea)
        return { designWidth, designHeight };
    const double w = userArea->getWidth();
    const double h = userArea->getHeight();
    // The tightest limit wins: a 1366 x 728 area gives min(0.86, 0.899, 1) = 0.86, hence 1307 x
    // 688.
    const double s = std::min({ (h - 40.0) / designHeight, w / designWidth, 1.0 });
    // Halves round away from zero here; juce::roundToInt would round them to even.
    return { std::max(minWidth, (int) std::lround(designWidth * s)),
             std::max(minHeight, (int) std::lround(designHeight * s)) };
}

std::optional<juce::Rectangle<int>> mainDisplayUserArea()
{
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.isMain)
            return display.userArea;
    return std::nullopt;
}
} // namespace veltrane::editorsize
