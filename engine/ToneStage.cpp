#include "engine/ToneStage.h"

#include "engine/GainStaging.h"

namespace veltrane
{
namespace
{
constexpr float shelfQ = 0.707f;
} // namespace

float toneBandGainDb(ToneBand band, float control) noexcept
{
    const float offset = control - 0.5f;
    switch (band)
    {
        case ToneBand::bass: return offset * 40.0f;
        case ToneBand::middle: return offset * 30.0f;
        case ToneBand::treble: return offset * 20.0f;
        case ToneBand::presence: return offset * 24.0f;
    }
    return 0.0f;
}

BiquadCoefficients toneBandCoefficients(ToneBand band, float control, double sampleRate) noexcept
{
    const float db = toneBandGainDb(band, control);
    const float gain = decibelsToGain(db);
    switch (band)
    {
        case ToneBand::bass: return BiquadCoefficients::lowShelf(sampleRate, 150.0f, shelfQ, gain);
        case ToneBand::middle:
            return BiquadCoefficients::peak(sampleRate, 425.0f, db >= 0.0f ? 0.7f : 1.5f, gain);
        case ToneBand::treble: return BiquadCoefficients::highShelf(sampleRate, 1800.0f, shelfQ, gain);
        case ToneBand::presence: return BiquadCoefficients::highShelf(sampleRate, 3000.0f, shelfQ, gain);
    }
    return {};
}

BiquadCoefficients rumbleHighPassCoefficients(double sampleRate) noexcept
{
    return BiquadCoefficients::highPass(sampleRate, 60.0f, 0.707f);
}
} // namespace veltrane
