#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <vector>

namespace veltrane
{
// Where the tone summary draws, for a summary of w x h. Every size clamps at zero.
struct ToneSummaryLayout
{
    juce::Rectangle<float> card;    // the filled rounded card
    juce::Rectangle<float> outline; // its outline, inset by half the line
    float contentWidth = 0.0f, contentHeight = 0.0f;
    juce::Rectangle<float> leftColumn, middleColumn, rightColumn; // full height of the content area
    float captionHeight = 0.0f;
    juce::Rectangle<float> dash;       // the "best for" body
    juce::Rectangle<float> chainText;  // the pedal labels
    float iconY = 0.0f, iconHeight = 0.0f;
    juce::Rectangle<float> ampName;
    juce::Rectangle<float> ampDrawing;

    static ToneSummaryLayout forSize(float w, float h);
};

// One item of the icon row: a pedal (its row in the summary table) or the amp.
struct SummaryIcon
{
    static constexpr int amp = -1;
    int pedal = amp;
    float x = 0.0f;
    bool connectorAfter = false; // an arrow to the next item, also when that one is cut off
};

inline constexpr float summaryIconWidth = 36.0f;
inline constexpr float summaryIconPitch = 48.0f;

// The icon row for the active table rows (in table order) across the middle column: empty when none is active;
// otherwise the pedals with the amp after the last active row ahead of it, cut where an item no longer fits.
std::vector<SummaryIcon> layOutSummaryIcons(const std::vector<int>& activeRows, juce::Rectangle<float> middleColumn);
} // namespace veltrane
