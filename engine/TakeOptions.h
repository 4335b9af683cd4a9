#pragma once

#include "recording/GridSettings.h"

#include <juce_core/juce_core.h>

namespace veltrane
{
// What the record dialog hands to the take start.
struct TakeOptions
{
    juce::String title;          // trimmed; the dialog puts "Untitled take" when nothing is left
    juce::String backingTrackId; // the pool track's id; empty for a local file or silence
    juce::String sourcePresetId; // the last web preset, only while the account is linked
    bool syncMarker = true;      // sync beeps first, delaying the count-in by their length
    bool withBacking = true;     // the backing player holds the chosen track
    bool click = false;          // count-in and clicks as the grid says; the grid is stored in the take
    recording::GridSettings grid;
};
} // namespace veltrane
