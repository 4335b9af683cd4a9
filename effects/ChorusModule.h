#pragma once

// "chorus": stereo chorus. Each channel passes through a modulated delay line whose output is added to the dry
// signal; the right channel's LFO runs a quarter cycle ahead of the left. The two delay lines exist only while the
// module is active.

#include "effects/EffectModuleDescriptor.h"

#include <cstdint>

namespace veltrane::fx
{
constexpr std::int32_t kChorusLineLength = 131072; // a power of two, so the write index wraps by masking
constexpr std::int32_t kChorusMaxTap = 65537;      // longest read, in samples behind the write position

struct ChorusModule : EffectModuleDescriptor
{
    // Variables.
    float delay = 0.02f; // seconds
    float depth = 0.02f; // fraction of the delay
    float freq = 3.0f;   // Hz
    float level = 0.5f;  // wet gain

    // Rate constants.
    float inverseRate = 1.0f / 44100.0f;
    float halfRate = 22050.0f;
    const float* sineTable = nullptr;

    // Delay memory, allocated by activate(true).
    float* lineLeft = nullptr;
    float* lineRight = nullptr;
    bool active = false;

    // Audio state.
    std::int32_t writeIndex = 0; // 0..kChorusLineLength - 1
    float phase = 0.0f;          // 0..1
    float smoothedDelay = 0.0f;  // seconds
};

EffectModuleDescriptor* makeChorusModule();

// Left LFO value at `phase` (cycles): the table read with linear interpolation. The right LFO is this at phase + 0.25.
float chorusLfoValue(const float* sineTable, float phase);
} // namespace veltrane::fx
