#pragma once

// "ts9sim": the overdrive, one channel. An op-amp gain stage with a diode pair across its feedback, a one-pole tone
// low-pass and an output level, all at a fixed internal rate of 96000 Hz behind an up/down resampler.

#include "effects/EffectModuleDescriptor.h"
#include "effects/UpDownResampler.h"

#include <cstdint>

namespace veltrane::fx
{
struct Ts9simState
{
    double o = 0.0;  // gain-stage output
    double xp = 0.0; // previous input
    double wp = 0.0; // previous clipper output
    double r = 0.0;  // tone output
    double t = 0.0;  // level glide
};

// Constants for the internal rate.
struct Ts9simRate
{
    double rate = 96000.0;
    double k = 0.0; // 2 x 47 nF x rate: the drive resistance's term, per ohm
    double m = 0.0; // 1 - c, c = 2 x 4.7k x 47 nF x rate for the leg to ground
    double n = 0.0; // 1 / (1 + c)
    double piOverRate = 0.0;
};

struct Ts9simModule : EffectModuleDescriptor
{
    float drive = 0.5f;
    float level = -16.0f; // dB
    float tone = 400.0f;  // Hz

    Ts9simRate constants;
    Ts9simState state;
    UpDownResampler resampler;
};

EffectModuleDescriptor* makeTs9simModule();

Ts9simRate ts9simRateConstants(double rate);

// The diode pair: the clipped voltage (signed like d) for the voltage d that the gain stage alone would give.
double ts9simDiodeVoltage(double d);

// Runs count samples at the internal rate through the whole circuit, in place allowed.
void ts9simProcessInternal(Ts9simModule& m, std::int32_t count, const float* input, float* output);
} // namespace veltrane::fx
