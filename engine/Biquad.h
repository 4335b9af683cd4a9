#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace veltrane
{
// Normalised second-order coefficients held by value, so that making new ones on the audio thread allocates
// nothing. The designs are the framework's cookbook makers; only the reference-counted holder is left out.
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    // From the framework's { b0, b1, b2, a0, a1, a2 } order, normalised by a0. Dividing (rather than multiplying by
    // 1 / a0) keeps a band set to 0 dB exact: b0 comes out as exactly 1, so the filter passes audio bit for bit instead
    // of adding a low-frequency gain error that its poles near DC amplify.
    static BiquadCoefficients fromRaw(const std::array<float, 6>& raw) noexcept
    {
        const float a0 = raw[3];
        if (a0 == 0.0f)
            return { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        return { raw[0] / a0, raw[1] / a0, raw[2] / a0, raw[4] / a0, raw[5] / a0 };
    }

    using Makers = juce::dsp::IIR::ArrayCoefficients<float>;

    static BiquadCoefficients lowShelf(double rate, float hz, float q, float gainFactor) noexcept
    {
        return fromRaw(Makers::makeLowShelf(rate, hz, q, gainFactor));
    }
    static BiquadCoefficients highShelf(double rate, float hz, float q, float gainFactor) noexcept
    {
        return fromRaw(Makers::makeHighShelf(rate, hz, q, gainFactor));
    }
    static BiquadCoefficients peak(double rate, float hz, float q, float gainFactor) noexcept
    {
        return fromRaw(Makers::makePeakFilter(rate, hz, q, gainFactor));
    }
    static BiquadCoefficients highPass(double rate, float hz, float q) noexcept
    {
        return fromRaw(Makers::makeHighPass(rate, hz, q));
    }
    static BiquadCoefficients lowPass(double rate, float hz, float q) noexcept
    {
        return fromRaw(Makers::makeLowPass(rate, hz, q));
    }
    static BiquadCoefficients allPass(double rate, float hz, float q) noexcept
    {
        return fromRaw(Makers::makeAllPass(rate, hz, q));
    }
};

// One channel of a second-order filter in transposed direct form II. Replacing the coefficients keeps the state,
// so a filter can be swept block by block without clicks from a reset. A new filter passes audio unchanged.
class Biquad
{
public:
    void setCoefficients(const BiquadCoefficients& c) noexcept { coefficients = c; }
    const BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }

    void reset() noexcept { s1 = s2 = 0.0f; }

    float processSample(float x) noexcept
    {
        const auto& c = coefficients;
        const float y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    void process(float* samples, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            samples[i] = processSample(samples[i]);
    }

private:
    BiquadCoefficients coefficients;
    float s1 = 0.0f, s2 = 0.0f;
};
} // namespace veltrane
