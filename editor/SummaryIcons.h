#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veltrane
{
// The tone summary's small drawings.

// A miniature amp head: cabinet, front panel with the maker's name, five knobs.
void drawAmpHead(juce::Graphics& g, juce::Rectangle<float> area);

// A pedal 36 wide and h high at (x, y): dark plate, outline and lamp in the pedal's accent, a foot switch.
void drawSummaryPedal(juce::Graphics& g, float x, float y, float h, juce::Colour accent);

// The arrow from the item at x to the next one, at height my.
void drawSummaryConnector(juce::Graphics& g, float x, float my);
} // namespace veltrane
