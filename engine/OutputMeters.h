#pragma once

#include "engine/BiquadSection.h"
#include "engine/LoudnessWindow.h"
#include "engine/MeterValues.h"
#include "engine/SpectrumAnalyser.h"

namespace veltrane
{
// Measures the processed output block by block and publishes the results into a MeterValues record: levels,
// crest factor and loudness from every block, the spectral values from the analyser whenever it has run.
class OutputMeters
{
public:
    explicit OutputMeters(MeterValues& published) noexcept : values(published) {}

    // Resets every measurement (not the published values, which glide on from where they are) and allocates what
    // the analysis needs. Not concurrent with update().
    void prepare(double sampleRate);

    // Audio thread, once per block. `right` may be null for a one-channel block. Allocates nothing.
    void update(const float* left, const float* right, int numSamples) noexcept;

    // Level of a linear amplitude, with a floor below the meters' -120 dB display range.
    static float amplitudeToDb(float amplitude) noexcept;

private:
    MeterValues& values;
    BiquadSection shelfLeft, highPassLeft, shelfRight, highPassRight;
    LoudnessWindow loudness;
    SpectrumAnalyser spectrum;
};
} // namespace veltrane
