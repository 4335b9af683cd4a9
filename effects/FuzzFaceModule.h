#pragma once

// "fuzzfacegt": the fuzz face, one channel. A third-order filter carries the circuit's small-signal response and its
// controls at the host rate; an asymmetric, inverting clipper (Q2's collector swing) runs at 96000 Hz behind an
// up/down resampler (at the host rate where no converters exist for it); the level follows at the host rate.

#include "effects/EffectModuleDescriptor.h"
#include "effects/FuzzFaceCircuitData.h"
#include "effects/UpDownResampler.h"

#include <cstdint>

namespace veltrane::fx
{
struct FuzzFaceState
{
    double fuzz = 0.0;  // glide of 1 - Fuzz
    double drive = 0.0; // glide of 1 - Drive
    double input = 0.0; // glide of Input
    double w[4] = {};   // filter's internal value, current and three past
    double level = 0.0; // level glide
};

struct FuzzFaceModule : EffectModuleDescriptor
{
    float level = 0.5f;
    float drive = 0.5f;
    float fuzz = 0.5f;
    float input = 0.5f; // not driven by the engine

    // Digital filter coefficients for the host rate, as polynomials in the glides (same indexing as the analog
    // data): [z^-k][monomial].
    double numerator[4][kFuzzFaceMonomials] = {};
    double denominator[4][kFuzzFaceMonomials] = {};

    FuzzFaceState state;
    UpDownResampler resampler;
};

EffectModuleDescriptor* makeFuzzFaceModule();

// The clipper: inverted, limited near -0.795 for positive and +0.329 for negative inputs.
double fuzzFaceClip(double x);

// The linear stage at the host rate: control glides and the third-order filter, in place allowed.
void fuzzFaceFilter(FuzzFaceModule& m, std::int32_t count, const float* input, float* output);

// The filter's digital coefficients a0..a3 and b0..b3 for glide values f (1 - Fuzz), r (1 - Drive) and i (Input).
void fuzzFaceCoefficients(const FuzzFaceModule& m, double f, double r, double i, double (&a)[4], double (&b)[4]);
} // namespace veltrane::fx
