#include "engine/KWeighting.h"

#include <cmath>

namespace veltrane::kweighting
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Stage parameters that reproduce the BS.1770 filters with cookbook sections.
constexpr double shelfFrequency = 1681.974450955533;
constexpr double shelfQ = 0.7071752369554196;
constexpr double shelfGainDb = 3.999843853973347;
constexpr double highPassFrequency = 38.13547087602444;
constexpr double highPassQ = 0.5003270373238773;

BiquadCoefficients normalised(double b0, double b1, double b2, double a0, double a1, double a2)
{
    BiquadCoefficients c;
    c.b0 = static_cast<float>(b0 / a0);
    c.b1 = static_cast<float>(b1 / a0);
    c.b2 = static_cast<float>(b2 / a0);
    c.a1 = static_cast<float>(a1 / a0);
    c.a2 = static_cast<float>(a2 / a0);
    return c;
}
} // namespace

BiquadCoefficients highShelf(double sampleRate)
{
    const double a = std::pow(10.0, shelfGainDb / 40.0);
    const double w0 = twoPi * shelfFrequency / sampleRate;
    const double cosW0 = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * shelfQ);
    const double twoSqrtAAlpha = 2.0 * std::sqrt(a) * alpha;

    return normalised(a * ((a + 1.0) + (a - 1.0) * cosW0 + twoSqrtAAlpha),
                      -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW0),
                      a * ((a + 1.0) + (a - 1.0) * cosW0 - twoSqrtAAlpha),
                      (a + 1.0) - (a - 1.0) * cosW0 + twoSqrtAAlpha,
                      2.0 * ((a - 1.0) - (a + 1.0) * cosW0),
                      (a + 1.0) - (a - 1.0) * cosW0 - twoSqrtAAlpha);
}

BiquadCoefficients highPass(double sampleRate)
{
    const double w0 = twoPi * highPassFrequency / sampleRate;
    const double cosW0 = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * highPassQ);

    return normalised((1.0 + cosW0) / 2.0, -(1.0 + cosW0), (1.0 + cosW0) / 2.0, 1.0 + alpha, -2.0 * cosW0, 1.0 - alpha);
}
} // namespace veltrane::kweighting
