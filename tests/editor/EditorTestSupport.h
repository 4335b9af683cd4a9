#pragma once

#include "editor/GenerateToast.h"

#include <JuceHeader.h>

#include <vector>

namespace veltrane::testing
{
// A component drawn into an ARGB image at its own size, as the screen would show it at scale 1.
inline juce::Image render(juce::Component& c) { return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f); }

// True when two colours differ by at most `tolerance` in every channel.
inline bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

// The toasts currently shown on a parent, oldest first.
inline std::vector<ui::GenerateToast*> toastsOn(juce::Component& parent)
{
    std::vector<ui::GenerateToast*> found;
    for (auto* child : parent.getChildren())
        if (auto* toast = dynamic_cast<ui::GenerateToast*>(child))
            found.push_back(toast);
    return found;
}
} // namespace veltrane::testing
