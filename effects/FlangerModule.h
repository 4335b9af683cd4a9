#pragma once

// "flanger": stereo flanger. Each channel feeds a short modulated delay line with feedback and mixes the delayed
// signal with the input; the right channel's sweep runs a quarter cycle away from the left. The lines live inside
// the module object.

#include "effects/EffectModuleDescriptor.h"
#include "effects/RotationLfo.h"

#include <cstdint>

namespace veltrane::fx
{
constexpr std::int32_t kFlangerLineLength = 4096; // a power of two, so the write index wraps by masking
constexpr std::int32_t kFlangerMaxTap = 2049;     // longest read, in samples behind the write position

struct FlangerModule : EffectModuleDescriptor
{
    // Variables.
    float depth = 1.0f;        // wet gain
    float feedback = 0.0f;     // "feedback gain"
    float delayOffset = 1.0f;  // ms
    float delayWidth = 10.0f;  // ms, sweep width
    float invert = 0.0f;       // 1 negates the wet signal
    float level = 0.0f;        // dB, input gain
    float lfoBpm = 24.0f;      // LFO cycles per minute

    // Rate constants.
    double rate = 44100.0;
    double radiansPerBpmSample = 0.10471976 / 44100.0; // 2 pi / 60 per sample

    // Audio state.
    double lineLeft[kFlangerLineLength] = {};
    double lineRight[kFlangerLineLength] = {};
    std::int32_t writeIndex = 0; // 0..kFlangerLineLength - 1
    RotationLfo lfo;
    double previousLeft = 0.0;  // last delayed sample, fed back
    double previousRight = 0.0;
};

EffectModuleDescriptor* makeFlangerModule();
} // namespace veltrane::fx
