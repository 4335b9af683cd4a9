#pragma once

#include <vector>

namespace veltrane::tuner
{
// The tuner's analysis without its thread: input arrives hop by hop, is box-averaged down to below 64 kHz, and every
// hop after the first runs a YIN-style period search over the last 4096 reduced samples.
class PitchAnalyser
{
public:
    static constexpr int hopSize = 2048;
    static constexpr int windowSize = 2 * hopSize;
    static constexpr int maxDecimation = 8;
    static constexpr int largestLag = hopSize - 1;
    // The tuner's range: a detuned low string down to 60 Hz; harmonics above 1500 Hz are not notes it shows.
    static constexpr double lowestPitchHz = 60.0;
    static constexpr double highestPitchHz = 1500.0;

    struct Estimate
    {
        bool hasPitch = false;
        float frequencyHz = 0.0f;
        float confidence = 0.0f;
        float levelDb = -120.0f;
    };

    // Allocates every work buffer; nothing later does.
    PitchAnalyser();

    // Chooses the reduction and the lag range for an input rate and empties the window.
    void configure(double inputSampleRate) noexcept;

    // Input samples that make one hop: hopSize times the decimation.
    int inputSamplesPerHop() const noexcept { return decimation * hopSize; }

    // Takes exactly inputSamplesPerHop() samples. Returns false while the window is still filling (the first hop
    // after configure), otherwise true with the estimate of this hop.
    bool analyseHop(const float* input, Estimate& estimate) noexcept;

    double getAnalysisRate() const noexcept { return analysisRate; }
    int getDecimation() const noexcept { return decimation; }
    int getMinLag() const noexcept { return minLag; }
    int getMaxLag() const noexcept { return maxLag; }

private:
    int chooseLag() const noexcept;
    double refineLag(int lag) const noexcept;

    double analysisRate = 48000.0;
    int decimation = 1;
    int minLag = 2;
    int maxLag = 2;
    int filled = 0;

    std::vector<float> hop;
    std::vector<float> window;
    std::vector<float> centred;
    std::vector<float> difference;
    std::vector<float> normalised;
};
} // namespace veltrane::tuner
