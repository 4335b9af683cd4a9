#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace veltrane::editorsize
{
// The design size every editor coordinate is given in; the window scales it uniformly.
inline constexpr int designWidth = 1520;
inline constexpr int designHeight = 800;
inline constexpr int minWidth = 960;
inline constexpr int minHeight = 505;
inline constexpr int maxWidth = 2000;
inline constexpr int maxHeight = 1053;
inline constexpr double aspectRatio = 1.9;

// The window's first size for the main display's user area: as large as fits under a 40 px allowance for the
// title bar, never above the design size, never below the minimum. No main display gives the design size.
juce::Point<int> initialSize(std::optional<juce::Rectangle<int>> mainDisplayUserArea);

// The main display's user area as the desktop reports it, if there is one.
std::optional<juce::Rectangle<int>> mainDisplayUserArea();

// The content's uniform scale for a window width.
inline float contentScale(int windowWidth) noexcept { return (float) windowWidth / (float) designWidth; }
} // namespace veltrane::editorsize
