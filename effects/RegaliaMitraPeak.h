#pragma once

// Regalia-Mitra peaking section: a second-order all-pass at the centre frequency, mixed with the input so the gain
// is G at the centre and 1 far from it. At 0 dB it is the pure all-pass.

#include <cmath>

namespace veltrane::fx
{
struct RegaliaMitraCoefficients
{
    double k1 = 0.0;
    double k2 = 1.0;
    double gain = 1.0; // linear level G
};

struct RegaliaMitraState
{
    double w1 = 0.0, w2 = 0.0;
};

inline RegaliaMitraCoefficients regaliaMitraPeak(double centreHz, double levelDb, double twoPiOverRate)
{
    RegaliaMitraCoefficients c;
    c.gain = std::pow(10.0, levelDb / 20.0);
    const double t = twoPiOverRate * centreHz / std::sqrt(c.gain);
    c.k2 = (1.0 - t) / (1.0 + t);
    c.k1 = std::cos(twoPiOverRate * centreHz) * (1.0 + c.k2);
    return c;
}

inline double runRegaliaMitra(const RegaliaMitraCoefficients& c, RegaliaMitraState& s, double x)
{
    const double w = x + c.k1 * s.w1 - c.k2 * s.w2;
    const double allpass = c.k2 * w - c.k1 * s.w1 + s.w2;
    s.w2 = s.w1;
    s.w1 = w;
    return 0.5 * ((1.0 + c.gain) * allpass + (1.0 - c.gain) * x);
}
} // namespace veltrane::fx
