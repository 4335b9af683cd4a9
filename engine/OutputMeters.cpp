#include "engine/OutputMeters.h"

#include "engine/KWeighting.h"

#include <algorithm>
#include <cmath>

namespace veltrane
{
namespace
{
// Per-block glide of each published value towards its new measurement.
constexpr float levelSmoothing = 0.3f;
constexpr float loudnessSmoothing = 0.3f;
constexpr float centroidSmoothing = 0.45f;
constexpr float harmonicSmoothing = 0.5f;

// BS.1770's offset between weighted power and loudness.
constexpr double loudnessOffset = -0.691;

void glide(std::atomic<float>& value, float target, float factor) noexcept
{
    // A smoothed value that once took a NaN or an infinity would keep it for good.
    if (!std::isfinite(target))
        return;
    const float current = value.load(std::memory_order_relaxed);
    value.store(current + (target - current) * factor, std::memory_order_relaxed);
}
} // namespace

float OutputMeters::amplitudeToDb(float amplitude) noexcept
{
    return amplitude < 1.0e-7f ? -140.0f : 20.0f * std::log10(amplitude);
}

void OutputMeters::prepare(double sampleRate)
{
    spectrum.prepare(sampleRate);
    loudness.prepare(sampleRate);

    const auto shelf = kweighting::highShelf(sampleRate);
    const auto highPass = kweighting::highPass(sampleRate);
    for (auto* section : { &shelfLeft, &shelfRight })
    {
        section->c = shelf;
        section->clear();
    }
    for (auto* section : { &highPassLeft, &highPassRight })
    {
        section->c = highPass;
        section->clear();
    }
}

void OutputMeters::update(const float* left, const float* right, int numSamples) noexcept
{
    if (left == nullptr || numSamples <= 0 || !loudness.isPrepared())
        return;
    if (right == nullptr)
        right = left;

    double sumSquaresLeft = 0.0;
    double sumSquaresRight = 0.0;
    float peakLeft = 0.0f;
    float peakRight = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i];
        const float r = right[i];
        sumSquaresLeft += static_cast<double>(l) * l;
        sumSquaresRight += static_cast<double>(r) * r;
        peakLeft = std::max(peakLeft, std::abs(l));
        peakRight = std::max(peakRight, std::abs(r));

        const float yl = highPassLeft.process(shelfLeft.process(l));
        const float yr = highPassRight.process(shelfRight.process(r));
        loudness.push(yl * yl + yr * yr);
    }

    // A non-finite sample would stay in the filter memories and the running sum until the next preparation.
    if (!std::isfinite(loudness.mean()))
    {
        for (auto* section : { &shelfLeft, &highPassLeft, &shelfRight, &highPassRight })
            section->clear();
        loudness.clear();
    }

    const float rmsLeft = std::sqrt(static_cast<float>(sumSquaresLeft / numSamples));
    const float rmsRight = std::sqrt(static_cast<float>(sumSquaresRight / numSamples));
    const float rmsLeftDb = amplitudeToDb(rmsLeft);
    const float rmsRightDb = amplitudeToDb(rmsRight);
    const float peakLeftDb = amplitudeToDb(peakLeft);
    const float peakRightDb = amplitudeToDb(peakRight);

    glide(values.rmsLeftDb, rmsLeftDb, levelSmoothing);
    glide(values.peakLeftDb, peakLeftDb, levelSmoothing);
    values.crestDb.store((peakLeftDb + peakRightDb) * 0.5f - (rmsLeftDb + rmsRightDb) * 0.5f,
                         std::memory_order_relaxed);

    if (loudness.validEntries() > 0)
    {
        const double mean = loudness.mean();
        const float lufs = mean < 1.0e-15 ? -120.0f : static_cast<float>(10.0 * std::log10(mean) + loudnessOffset);
        glide(values.loudnessLufs, lufs, loudnessSmoothing);
    }

    SpectrumAnalyser::Result analysis;
    if (spectrum.push(left, right, numSamples, analysis))
    {
        glide(values.spectralCentroidHz, analysis.centroidHz, centroidSmoothing);
        if (analysis.hasFundamental)
            glide(values.secondHarmonicDb, analysis.secondHarmonicDb, harmonicSmoothing);
    }
}
} // namespace veltrane
