#include "engine/SpectrumAnalyser.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace veltrane
{
namespace
{
constexpr int lastBin = SpectrumAnalyser::frameSize / 2 - 1; // 1023: the highest bin below Nyquist that is used
// Guitar fundamentals are looked for between these frequencies.
constexpr double lowestFundamentalHz = 80.0;
constexpr double highestFundamentalHz = 800.0;
constexpr double silentMagnitude = 1.0e-9;
} // namespace

void SpectrumAnalyser::prepare(double sampleRate)
{
    rate = sampleRate;
    fft = std::make_unique<juce::dsp::FFT>(fftOrder);
    // Normalised so the window's values sum to its length.
    window = std::make_unique<juce::dsp::WindowingFunction<float>>(static_cast<std::size_t>(frameSize),
                                                                   juce::dsp::WindowingFunction<float>::hann, true);
    ring.assign(static_cast<std::size_t>(frameSize), 0.0f);
    fftData.assign(static_cast<std::size_t>(2 * frameSize), 0.0f);
    ringWrite = 0;
    ringFill = 0;
    samplesSinceAnalysis = 0;
    // About ten analyses a second, never more often than one frame.
    const double tenth = sampleRate > 0.0 ? 0.1 * sampleRate : 0.0;
    interval = std::max(frameSize, static_cast<int>(std::min(tenth, 1.0e8)));
}

bool SpectrumAnalyser::push(const float* left, const float* right, int numSamples, Result& result) noexcept
{
    if (fft == nullptr || numSamples <= 0)
        return false;
    if (right == nullptr)
        right = left;

    for (int i = 0; i < numSamples; ++i)
    {
        ring[static_cast<std::size_t>(ringWrite)] = (left[i] + right[i]) * 0.5f;
        ringWrite = (ringWrite + 1) % frameSize;
    }
    ringFill = std::min(frameSize, ringFill + numSamples);

    samplesSinceAnalysis = static_cast<int>(std::min<long long>(static_cast<long long>(samplesSinceAnalysis) + numSamples,
                                                                1 << 30));
    if (ringFill < frameSize || samplesSinceAnalysis < interval)
        return false;

    result = analyse();
    samplesSinceAnalysis = 0;
    return true;
}

SpectrumAnalyser::Result SpectrumAnalyser::analyse() noexcept
{
    // Oldest sample first.
    const auto head = ring.begin() + ringWrite;
    std::copy(head, ring.end(), fftData.begin());
    std::copy(ring.begin(), head, fftData.begin() + (ring.end() - head));
    std::fill(fftData.begin() + frameSize, fftData.end(), 0.0f);

    window->multiplyWithWindowingTable(fftData.data(), static_cast<std::size_t>(frameSize));
    fft->performFrequencyOnlyForwardTransform(fftData.data(), true);
    return measure(fftData.data(), rate);
}

SpectrumAnalyser::Result SpectrumAnalyser::measure(const float* mag, double sampleRate) noexcept
{
    Result r;
    const float binWidth = static_cast<float>(sampleRate / frameSize);

    double total = 0.0;
    double weighted = 0.0;
    float largest = 0.0f;
    for (int k = 1; k <= lastBin; ++k)
    {
        total += mag[k];
        weighted += static_cast<double>(k) * binWidth * mag[k];
        largest = std::max(largest, mag[k]);
    }
    r.centroidHz = total < silentMagnitude ? 0.0f : static_cast<float>(weighted / total);

    if (!(binWidth > 0.0f))
        return r;

    // The first clear local peak in the guitar range is taken as the fundamental.
    const double limit = lastBin;
    const int from = std::max(1, static_cast<int>(std::min(std::floor(lowestFundamentalHz / binWidth), limit)));
    const int to = static_cast<int>(std::min(std::ceil(highestFundamentalHz / binWidth), limit - 1.0));
    int fundamental = -1;
    for (int k = from; k <= to; ++k)
    {
        if (mag[k] > 0.1f * largest && mag[k] >= mag[k - 1] && mag[k] >= mag[k + 1])
        {
            fundamental = k;
            break;
        }
    }
    if (fundamental < 0)
        return r;

    r.hasFundamental = true;
    double f = 0.0;
    for (int k = std::max(1, fundamental - 1); k <= fundamental + 1; ++k)
        f += mag[k];

    // The second harmonic's three bins must lie below Nyquist.
    if (fundamental <= (lastBin - 1) / 2)
    {
        const int h = 2 * fundamental;
        const double s = static_cast<double>(mag[h - 1]) + mag[h] + mag[h + 1];
        if (f >= silentMagnitude && s >= silentMagnitude)
            r.secondHarmonicDb = static_cast<float>(20.0 * std::log10(s / f));
    }
    return r;
}
} // namespace veltrane
