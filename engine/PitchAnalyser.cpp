#include "engine/PitchAnalyser.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace veltrane::tuner
{
namespace
{
// Reduce until the rate is below this; 48 kHz and 44.1 kHz are analysed as they come.
constexpr double highestAnalysisRate = 64000.0;
// Below this the input is too quiet to tune against.
constexpr float quietestLevelDb = -52.0f;
constexpr float floorDb = -120.0f;
// YIN's absolute threshold on the normalised difference, and the least confidence that counts as a pitch.
constexpr float dipThreshold = 0.15f;
constexpr float leastConfidence = 0.8f;
} // namespace

PitchAnalyser::PitchAnalyser()
    : hop(static_cast<std::size_t>(hopSize), 0.0f),
      window(static_cast<std::size_t>(windowSize), 0.0f),
      centred(static_cast<std::size_t>(windowSize), 0.0f),
      difference(static_cast<std::size_t>(hopSize), 0.0f),
      normalised(static_cast<std::size_t>(hopSize), 0.0f)
{
    configure(48000.0);
}

void PitchAnalyser::configure(double inputSampleRate) noexcept
{
    double rate = inputSampleRate > 0.0 ? inputSampleRate : 0.0;
    decimation = 1;
    while (rate >= highestAnalysisRate && decimation < maxDecimation)
    {
        rate *= 0.5;
        decimation *= 2;
    }
    analysisRate = rate;
    minLag = std::max(2, static_cast<int>(std::min(std::ceil(rate / highestPitchHz), 1.0e6)));
    maxLag = static_cast<int>(std::min(std::floor(rate / lowestPitchHz), static_cast<double>(largestLag)));

    filled = 0;
    std::fill(window.begin(), window.end(), 0.0f);
}

bool PitchAnalyser::analyseHop(const float* input, Estimate& estimate) noexcept
{
    // Box average over each group of `decimation` samples.
    const float scale = 1.0f / static_cast<float>(decimation);
    for (int j = 0; j < hopSize; ++j)
    {
        const float* group = input + j * decimation;
        float sum = 0.0f;
        for (int i = 0; i < decimation; ++i)
            sum += group[i];
        hop[static_cast<std::size_t>(j)] = sum * scale;
    }

    std::copy(window.begin() + hopSize, window.end(), window.begin());
    std::copy(hop.begin(), hop.end(), window.begin() + hopSize);

    const bool firstHop = filled < hopSize;
    if (filled < windowSize)
        filled += hopSize;
    if (firstHop)
        return false;

    estimate = Estimate {};

    double sum = 0.0;
    double sumSquares = 0.0;
    for (const float x : window)
    {
        sum += x;
        sumSquares += static_cast<double>(x) * x;
    }
    const double rms = std::sqrt(sumSquares / windowSize);
    const float levelDb = rms > 0.0 ? static_cast<float>(20.0 * std::log10(rms)) : floorDb;
    estimate.levelDb = std::max(levelDb, floorDb);
    if (estimate.levelDb < quietestLevelDb)
        return true;

    const float mean = static_cast<float>(sum / windowSize);
    for (int k = 0; k < windowSize; ++k)
        centred[static_cast<std::size_t>(k)] = window[static_cast<std::size_t>(k)] - mean;

    if (maxLag <= minLag)
        return true;

    // Difference function over an integration window of one hop.
    const float* c = centred.data();
    difference[0] = 0.0f;
    for (int tau = 1; tau <= maxLag; ++tau)
    {
        double acc = 0.0;
        for (int k = 0; k < hopSize; ++k)
        {
            const float delta = c[k] - c[k + tau];
            acc += static_cast<double>(delta) * delta;
        }
        difference[static_cast<std::size_t>(tau)] = static_cast<float>(acc);
    }

    // Cumulative mean normalisation.
    normalised[0] = 1.0f;
    double running = 0.0;
    for (int tau = 1; tau <= maxLag; ++tau)
    {
        const double d = difference[static_cast<std::size_t>(tau)];
        running += d;
        normalised[static_cast<std::size_t>(tau)] = running > 0.0 ? static_cast<float>(d * tau / running) : 1.0f;
    }

    const int lag = chooseLag();
    estimate.confidence = std::clamp(1.0f - normalised[static_cast<std::size_t>(lag)], 0.0f, 1.0f);
    if (estimate.confidence < leastConfidence)
        return true;

    const double frequency = analysisRate / refineLag(lag);
    if (frequency >= lowestPitchHz && frequency <= highestPitchHz)
    {
        estimate.hasPitch = true;
        estimate.frequencyHz = static_cast<float>(frequency);
    }
    return true;
}

int PitchAnalyser::chooseLag() const noexcept
{
    const auto at = [this](int tau) { return normalised[static_cast<std::size_t>(tau)]; };

    for (int tau = minLag; tau <= maxLag; ++tau)
    {
        if (at(tau) < dipThreshold)
        {
            // Follow the dip to its bottom.
            while (tau < maxLag && at(tau + 1) < at(tau))
                ++tau;
            return tau;
        }
    }

    int best = minLag;
    for (int tau = minLag + 1; tau <= maxLag; ++tau)
        if (at(tau) < at(best))
            best = tau;
    return best;
}

double PitchAnalyser::refineLag(int lag) const noexcept
{
    if (lag <= 0 || lag >= maxLag)
        return lag;

    // Parabola through the dip and its neighbours.
    const double a = normalised[static_cast<std::size_t>(lag - 1)];
    const double b = normalised[static_cast<std::size_t>(lag)];
    const double c = normalised[static_cast<std::size_t>(lag + 1)];
    const double den = a - 2.0 * b + c;
    if (std::abs(den) <= 1.0e-12)
        return lag;
    const double delta = 0.5 * (a - c) / den;
    return std::abs(delta) < 1.0 ? lag + delta : lag;
}
} // namespace veltrane::tuner
