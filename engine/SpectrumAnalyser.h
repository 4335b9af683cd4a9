#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace veltrane
{
// A 2048-point look at the mono sum of the most recent output, taken about ten times a second: the spectral
// centroid and the level of the second harmonic against the fundamental.
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int frameSize = 1 << fftOrder;

    struct Result
    {
        float centroidHz = 0.0f;
        bool hasFundamental = false;
        float secondHarmonicDb = -120.0f; // meaningful only with a fundamental
    };

    // Allocates the transform, the window and the buffers; call before audio runs.
    void prepare(double sampleRate);

    // Adds (left + right) / 2 of each sample (right may be null for a mono block). Returns true when this block
    // completed an analysis, whose values are in `result`.
    bool push(const float* left, const float* right, int numSamples, Result& result) noexcept;

    bool isPrepared() const noexcept { return fft != nullptr; }
    int analysisInterval() const noexcept { return interval; }

    // The measurements on magnitudes of bins 0..frameSize / 2 - 1 of a frame at the given rate.
    static Result measure(const float* magnitudes, double sampleRate) noexcept;

private:
    Result analyse() noexcept;

    double rate = 0.0;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::unique_ptr<juce::dsp::WindowingFunction<float>> window;
    std::vector<float> ring;
    std::vector<float> fftData;
    int ringWrite = 0;
    int ringFill = 0;
    int interval = frameSize;
    int samplesSinceAnalysis = 0;
};
} // namespace veltrane
