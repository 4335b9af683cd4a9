#pragma once

// "compressor": feed-forward compressor with a soft knee, one channel per instance, at the host rate.

#include "effects/EffectModuleDescriptor.h"

namespace veltrane::fx
{
struct CompressorModule : EffectModuleDescriptor
{
    // Variables, in registration order.
    float attack = 0.002f;   // s
    float knee = 3.0f;       // dB
    float ratio = 2.0f;
    float release = 0.5f;    // s
    float threshold = -20.0f; // dB
    float meter = 0.0f;      // "compressor.v1": peak gain reduction of the last block, dB

    // Rate constants.
    double samplePeriod = 1.0 / 48000.0;
    double detectorCoefficient = 0.0; // level detector's one-pole coefficient, a 0.1 s time constant

    // Audio state.
    double level = 0.0;
    double envelope = 0.0;
};

EffectModuleDescriptor* makeCompressorModule();
} // namespace veltrane::fx
