#pragma once

// "bossds1": the DS-1, one channel, stage by stage at a fixed internal rate of 96000 Hz behind an up/down
// resampler: input coupling, the transistor booster and the op-amp's drive gain with a soft limit, a coupling
// high-pass, the gain stage with the diode pair in its loop, the hard-clipping output diodes with their low-pass,
// the tone network, the output stage and the level.

#include "effects/EffectModuleDescriptor.h"
#include "effects/UpDownResampler.h"

#include <cstdint>

namespace veltrane::fx
{
struct BossDs1State
{
    double tone = 0.0;  // tone glide
    double delta = 0.0; // drive glide, settles at 0.314 x drive
    double level = 0.0; // level glide
    double coupling = 0.0;         // input coupling, previous internal value
    double booster[3] = {};        // booster's past internal values
    double driveSection[2] = {};   // op-amp gain section's past internal values
    double highPass = 0.0;         // coupling after the soft limit, previous internal value
    double gainInput = 0.0;        // gain stage's previous input e
    double gainOutput = 0.0;       // gain stage's previous output n
    double diodeLowPass = 0.0;     // output diodes' low-pass, previous internal value
    double toneHistory[2] = {};    // tone network's past internal values
    double outputHistory[2] = {};  // output stage's past internal values
};

// Constants for the internal rate.
struct BossDs1Rate
{
    double rate = 96000.0;
    double couplingPole = 0.0; // q_in
    double couplingGain = 0.0;
    double highPassPole = 0.0; // q_b
    double highPassGain = 0.0;
    double kappa = 0.0;        // 2 x 47 nF x rate
    double diodePole = 0.0;    // q_o
    double diodeGain = 0.0;
    double booster[2][4] = {}; // [numerator / denominator][z^-k]
    double driveNumerator[3][2] = {};
    double driveDenominator[3][2] = {};
    double toneNumerator[3][3] = {};
    double toneDenominator[3][3] = {};
    double output[2][3] = {}; // [numerator / denominator][z^-k]
};

struct BossDs1Module : EffectModuleDescriptor
{
    float level = 3.0f; // dB
    float tone = 0.7f;
    float drive = 0.5f;

    BossDs1Rate constants;
    BossDs1State state;
    UpDownResampler resampler;
};

EffectModuleDescriptor* makeBossDs1Module();

BossDs1Rate bossDs1RateConstants(double rate);

// The gain stage's drive resistance (ohms) for a drive glide value.
double bossDs1DriveResistance(double delta);

// The output diodes: the clipped voltage for the gain stage's output c, limited near +0.80 and -0.67.
double bossDs1OutputDiodes(double c);

// Runs count samples at the internal rate through the whole circuit, in place allowed.
void bossDs1ProcessInternal(BossDs1Module& m, std::int32_t count, const float* input, float* output);
} // namespace veltrane::fx
