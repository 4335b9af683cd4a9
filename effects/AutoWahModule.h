#pragma once

// "auto": envelope filter (auto-wah), one channel per instance, at the host rate. The playing level sweeps a
// resonant band-pass from 450 Hz at rest to about 2216 Hz at full level. Its variables carry the "crybaby." prefix.

#include "effects/EffectModuleDescriptor.h"

namespace veltrane::fx
{
struct AutoWahModule : EffectModuleDescriptor
{
    // The module's own variable floats, and the storage the registration returned for each, which it reads.
    float level = 0.1f; // input gain of the filter
    float wah = 0.0f;   // weight of the filtered signal
    float wetDry = 100.0f; // percent of the signal sent to the filter
    float* levelSource = &level;
    float* wahSource = &wah;
    float* wetDrySource = &wetDry;

    // Rate constants.
    float peakDecay = 0.0f;   // c1: 100 ms release of the peak follower
    float smoothing = 0.0f;   // c2: 10 ms envelope smoothing
    float bandwidth = 0.0f;   // w1: 2 pi 225 Hz / fs
    float centre = 0.0f;      // w2: 2 pi 450 Hz / fs

    // Audio state.
    float peak = 0.0f;     // e1
    float envelope = 0.0f; // e2
    float a1 = 0.0f;       // smoothed resonator coefficients
    float a2 = 0.0f;
    float gain = 0.0f;     // smoothed filter gain G
    float y1 = 0.0f;       // last two resonator outputs
    float y2 = 0.0f;
};

EffectModuleDescriptor* makeAutoWahModule();
} // namespace veltrane::fx
