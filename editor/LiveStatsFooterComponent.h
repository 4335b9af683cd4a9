#pragma once

#include "editor/CardBackground.h"
#include "engine/MeterValues.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace veltrane
{
// The strip at the bottom of the main view: "LIVE STATS" and seven readings of the processed output in equal
// columns. No children and no mouse handling; the editor's timer hands it each new snapshot.
class LiveStatsFooterComponent : public juce::Component
{
public:
    LiveStatsFooterComponent() = default;

    void paint(juce::Graphics& g) override;

    // One timer tick: keeps the copy and repaints the readings whose text changed.
    void showStats(const MeterValues::Snapshot& snapshot);

    MeterValues::Snapshot stats;

private:
    // What each column showed at the last paint request, so an unchanged reading costs no repaint.
    std::array<juce::String, 7> shownTexts;

    CardBackground background { 0x1f, false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LiveStatsFooterComponent)
};
} // namespace veltrane
