#pragma once

// The hall reverb: an eight-channel feedback delay network with an all-pass diffuser per channel, a Hadamard
// feedback matrix, two-band decay with high-frequency damping, a pre-delay, two peaking equalisers on the wet output
// and a dry/wet mix. Every delay line lives inside the state (about 1 MB), so nothing is allocated after creation.

#include "effects/RegaliaMitraPeak.h"
#include "effects/ZitaRev1Channels.h"

#include <cstdint>

namespace veltrane::fx
{
// The module's controls, in registration order. The host writes them between blocks.
struct ZitaRev1Controls
{
    float hfDamping = 6000.0f; // Hz where the mid decay time is halved
    float lfCrossover = 200.0f; // Hz, "lf_x"
    float lowRt60 = 3.0f;       // s
    float midRt60 = 2.0f;       // s
    float eq1Freq = 315.0f;
    float eq1Level = 0.0f; // dB
    float eq2Freq = 1500.0f;
    float eq2Level = 0.0f; // dB
    float inDelay = 60.0f; // ms
    float dryWetMix = 0.0f; // -1 dry .. 1 wet
    float level = 0.0f;     // dB
};

struct ZitaRev1State
{
    ZitaRev1Controls controls;

    // Rate constants.
    double sampleRate = 48000.0;
    double twoPiOverRate = 0.0;
    double piOverRate = 0.0;
    double samplesPerMs = 48.0;
    double decayExponent[8] = {};      // loop length * ln 1000 / fs
    std::uint32_t feedbackDelay[8] = {}; // samples, capped at the channel's limit
    std::uint32_t allpassDelay[8] = {};
    // Where each line starts in `lines` and its length (its delay + 1): the eight feedback lines, then the eight
    // diffuser lines.
    std::uint32_t lineStart[16] = {};
    std::uint32_t lineLength[16] = {};

    // Audio state. The pre-delay's counter is unsigned so it wraps instead of overflowing; 2^32 is a multiple of the
    // line's length, so masked indices stay continuous across the wrap.
    std::uint32_t counter = 0;
    std::uint32_t linePosition[16] = {}; // the slot each line writes next; the one after it is read

    double mix = 0.0;
    double levelDb = 0.0;
    double crossover[8] = {};   // low part of each loop signal
    double previousFeed[8] = {}; // the loop signal one sample before
    double damping[8] = {};
    double allpassHeld[8] = {}; // diffuser line output read one sample earlier
    double matrix[8] = {};      // matrix outputs of the previous sample
    RegaliaMitraState eq1[2];
    RegaliaMitraState eq2[2];

    double preDelay[2][kZitaRev1PreDelayLength] = {};
    double lines[kZitaRev1LineStorage] = {};
};

// Stores the rate constants (rate clamped to 1..192000 Hz) and zeroes all lines and state.
void setZitaRev1SampleRate(ZitaRev1State& state, std::int32_t rateHz);
void clearZitaRev1State(ZitaRev1State& state);

// In place allowed.
void processZitaRev1(ZitaRev1State& state, std::int32_t count, const float* inputLeft, const float* inputRight,
                     float* outputLeft, float* outputRight);
} // namespace veltrane::fx
