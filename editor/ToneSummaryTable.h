#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

namespace veltrane
{
// One pedal as the tone summary names it: its switch, its short label and its accent.
struct SummaryPedal
{
    const char* onParameterId;
    const char* label;
    juce::uint32 accent;
};

// The gate, then the pedals in the order the engine runs them.
extern const std::array<SummaryPedal, 15> summaryPedals;

// Pedals of the table before this row are drawn ahead of the amp in the icon row: a pedal-board picture, with the
// drive pedals in front of the amp as a player would put them.
inline constexpr std::size_t summaryPedalsBeforeAmp = 6;
} // namespace veltrane
