#include "engine/ToneValues.h"

#include <cmath>

namespace veltrane::tone
{
float realFromNormalised(const juce::NormalisableRange<float>& range, float normalised)
{
    return range.snapToLegalValue(range.convertFrom0to1(juce::jlimit(0.0f, 1.0f, normalised)));
}

float normalisedFromReal(const juce::NormalisableRange<float>& range, float real)
{
    return range.convertTo0to1(range.snapToLegalValue(real));
}

double roundToSixDecimals(float value) { return std::round(double(value) * 1.0e6) / 1.0e6; }

bool isFiniteNumber(const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return true;
    return value.isDouble() && std::isfinite(double(value));
}
} // namespace veltrane::tone
