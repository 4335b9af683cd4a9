#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace veltrane
{
// Where each card puts its children, in the card's own coordinates. Every size clamps at zero, so a card smaller
// than its design still lays out.

struct AmpInfoCardLayout
{
    juce::Rectangle<int> heading, modelBox, description, brand;
};
AmpInfoCardLayout layOutAmpInfoCard(int width, int height);

struct AmpKnobColumn
{
    juce::Rectangle<int> label, knob;
};
std::array<AmpKnobColumn, 6> layOutAmpKnobs(int width, int height);

struct OutputMeterCardLayout
{
    juce::Rectangle<int> title, knob, caption, readout;
};
OutputMeterCardLayout layOutOutputMeterCard(int width, int height);

struct LiveStatsColumn
{
    juce::Rectangle<int> label, value;
};
struct LiveStatsLayout
{
    juce::Rectangle<int> title;
    std::array<LiveStatsColumn, 7> columns;
};
LiveStatsLayout layOutLiveStats(int width, int height);
} // namespace veltrane
