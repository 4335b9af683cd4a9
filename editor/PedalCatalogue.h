#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace veltrane
{
struct PedalKnobSpec
{
    juce::String label;
    const char* parameterId;
    // Text of the parameter's plain value; empty means the control's own text.
    std::function<juce::String(double)> format;
};

struct PedalPalette
{
    juce::uint32 body;
    juce::uint32 bodyDark;
    juce::uint32 accent; // the lit colour: a knob's value arc, a pedal's lamp
    juce::uint32 text;
};

struct PedalSpec
{
    juce::String title;
    const char* onParameterId;
    PedalPalette palette;
    std::vector<PedalKnobSpec> knobs;
    const void* imageData;
    int imageSize;
};

inline constexpr std::size_t pedalCount = 15;

// The fifteen pedals the editor shows, in rack order; built on the first call and kept until exit.
const std::array<PedalSpec, pedalCount>& pedalCatalogue();

// Catalogue indices in the order the signal passes through the pedals.
inline constexpr std::array<std::size_t, pedalCount> pedalChainOrder { 0, 1, 2, 3, 4, 5, 6, 7, 14, 8, 9, 10, 11, 12, 13 };
} // namespace veltrane
