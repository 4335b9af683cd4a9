#pragma once

// "phaser": stereo phaser. Four second-order all-pass sections per channel, their notches swept by one LFO (the
// right channel a quarter cycle away from the left), with feedback from the last section to the input, mixed with
// the input.

#include "effects/EffectModuleDescriptor.h"
#include "effects/RotationLfo.h"

#include <cstdint>

namespace veltrane::fx
{
constexpr int kPhaserSections = 4;

struct PhaserChannel
{
    float past1[kPhaserSections] = {}; // each section's last internal value
    float past2[kPhaserSections] = {}; // and the one before
    float previousOutput = 0.0f;       // last output of the fourth section, fed back
};

struct PhaserModule : EffectModuleDescriptor
{
    // Variables.
    float maxNotchFreq = 800.0f; // Hz, upper sweep bound
    float minNotchFreq = 100.0f; // Hz, lower sweep bound
    float notchWidth = 1000.0f;  // Hz
    float notchRatio = 1.5f;     // spacing ratio between notches ("phaser.NotchFreq")
    float vibratoMode = 0.0f;    // 1 plays the swept signal alone
    float depth = 1.0f;          // wet amount
    float feedback = 0.0f;       // "feedback gain"
    float invert = 0.0f;         // 1 negates the swept signal
    float level = 0.0f;          // dB, input gain
    float lfoBpm = 30.0f;        // LFO cycles per minute

    // Rate constants.
    float radiansPerBpmSample = 0.10471976f / 44100.0f; // 2 pi / 60 per sample
    float samplePeriod = 1.0f / 44100.0f;
    float piOverRate = 3.14159265f / 44100.0f;

    // Audio state. The LFO is 64-bit and renormalised every block so that the sweep keeps its size for a whole day.
    RotationLfo lfo;
    PhaserChannel left;
    PhaserChannel right;
};

EffectModuleDescriptor* makePhaserModule();
} // namespace veltrane::fx
