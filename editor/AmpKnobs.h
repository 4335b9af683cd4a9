#pragma once

#include "engine/ParameterIds.h"

#include <array>

namespace veltrane
{
// The amp controls card's knobs, left to right: caption and the parameter each one turns.
struct AmpKnobSpec
{
    const char* label;
    const char* parameterId;
};

inline constexpr std::array<AmpKnobSpec, 6> ampKnobs { {
    { "GAIN", param::gain },
    { "BASS", param::bass },
    { "MID", param::middle },
    { "TREBLE", param::treble },
    { "PRESENCE", param::presence },
    { "MASTER", param::master },
} };
} // namespace veltrane
