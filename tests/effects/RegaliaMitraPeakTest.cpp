#include "effects/RegaliaMitraPeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace veltrane::fx
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

struct PeakCase
{
    double rate;
    double centreHz;
    double levelDb;
    double probeHz;
    double expectedDb;
    double toleranceDb;
};

std::ostream& operator<<(std::ostream& out, const PeakCase& c)
{
    return out << c.centreHz << " Hz at " << c.levelDb << " dB, probed at " << c.probeHz << " Hz, " << c.rate
               << " Hz";
}

class RegaliaMitraPeakGain : public ::testing::TestWithParam<PeakCase>
{
};

// Steady-state gain of a sine, measured over the second half of two seconds.
TEST_P(RegaliaMitraPeakGain, GainIsTheLevelAtTheCentreAndUnityFarAway)
{
    const auto& c = GetParam();
    const auto coefficients = regaliaMitraPeak(c.centreHz, c.levelDb, 2.0 * kPi / c.rate);
    RegaliaMitraState state;
    const int total = static_cast<int>(2.0 * c.rate);
    double in = 0.0, out = 0.0;
    for (int i = 0; i < total; ++i)
    {
        const double x = std::sin(2.0 * kPi * c.probeHz * i / c.rate);
        const double y = runRegaliaMitra(coefficients, state, x);
        if (i >= total / 2)
        {
            in += x * x;
            out += y * y;
        }
    }
    EXPECT_NEAR(10.0 * std::log10(out / in), c.expectedDb, c.toleranceDb);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, RegaliaMitraPeakGain,
    ::testing::Values(PeakCase{48000.0, 315.0, 6.0, 315.0, 6.0, 0.02}, PeakCase{48000.0, 1500.0, -12.0, 1500.0, -12.0, 0.02},
                      PeakCase{44100.0, 2500.0, 15.0, 2500.0, 15.0, 0.02},
                      PeakCase{96000.0, 40.0, -15.0, 40.0, -15.0, 0.02},
                      // Far from the centre the section leaves the level alone.
                      PeakCase{48000.0, 315.0, 12.0, 15000.0, 0.0, 0.1},
                      PeakCase{48000.0, 1500.0, -12.0, 30.0, 0.0, 0.1},
                      // At 0 dB (the reverb's fixed setting) it is an all-pass: flat everywhere.
                      PeakCase{48000.0, 315.0, 0.0, 315.0, 0.0, 1e-6}, PeakCase{48000.0, 315.0, 0.0, 60.0, 0.0, 1e-6},
                      PeakCase{48000.0, 1500.0, 0.0, 9000.0, 0.0, 1e-6},
                      PeakCase{192000.0, 1500.0, 0.0, 1500.0, 0.0, 1e-6}));

TEST(RegaliaMitraPeak, ZeroDecibelsShiftsThePhaseAtTheCentre)
{
    // The all-pass turns the centre frequency upside down while keeping its level.
    const double rate = 48000.0;
    const double centre = 1500.0;
    const auto coefficients = regaliaMitraPeak(centre, 0.0, 2.0 * kPi / rate);
    RegaliaMitraState state;
    double correlation = 0.0, power = 0.0;
    const int total = 96000;
    for (int i = 0; i < total; ++i)
    {
        const double x = std::sin(2.0 * kPi * centre * i / rate);
        const double y = runRegaliaMitra(coefficients, state, x);
        if (i >= total / 2)
        {
            correlation += x * y;
            power += x * x;
        }
    }
    EXPECT_NEAR(correlation / power, -1.0, 1e-6);
}
} // namespace
} // namespace veltrane::fx
