#pragma once

// "tremolo": one channel. A triangle LFO drives a lamp-and-photocell model whose resistance, in a divider with
// 2700 ohms, sets the signal's gain; the cell's lag softens the tremolo's shape.

#include "effects/EffectModuleDescriptor.h"

#include <cstdint>

namespace veltrane::fx
{
// Triangle counts whose lamp drive is kept: a whole period at 5 Hz and 48 kHz fits in 4801.
constexpr std::int32_t kTremoloDriveCacheSize = 8192;

struct TremoloModule : EffectModuleDescriptor
{
    // Variables.
    float shape = 0.0f;   // "tremolo.SINE": 0 triangle, 1 sine, 2 square
    float depth = 0.5f;
    float freq = 5.0f;    // Hz
    float wetDry = 100.0f; // percent of processed signal

    // Rate constants.
    double samplePeriod = 1.0 / 44100.0;
    double halfRate = 22050.0;

    // Audio state. The triangle counts 1, 2, ..., N, N - 1, ..., 0, 1, ... (period 2N samples).
    std::int32_t direction = 0;
    std::int32_t count = 0;
    double cell = 0.0; // photocell state h: 0 dark

    // The lamp drive for each triangle count under the depth, shape and half period it was worked out for; the LFO
    // repeats every period, so after the first one the drive is looked up. A negative entry is not worked out yet.
    double driveCache[kTremoloDriveCacheSize] = {};
    double cacheDepth = 0.0;
    int cacheShape = -1;
    std::int32_t cacheHalfPeriod = 0;
};

EffectModuleDescriptor* makeTremoloModule();

// Half period of the triangle for a rate: trunc((fs / 2) / f), never below 1.
std::int32_t tremoloHalfPeriod(double halfRate, float freq);

// Runs one tremolo instance over two channels in place, each getting what an instance of its own, created and set
// alike, would give it: the lamp and the cell never hear the audio. False (and nothing done) when the handle is not
// a tremolo.
bool processTremoloPair(EffectModuleDescriptor* handle, std::int32_t count, float* left, float* right);

// Advances the triangle by one sample and returns its new count.
std::int32_t advanceTremoloTriangle(TremoloModule& m, std::int32_t halfPeriod);
} // namespace veltrane::fx
