// Tone-stage bands and the rumble high-pass, heard as gain in dB at a frequency.

#include "ToneTestSupport.h"

#include "engine/ToneStage.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
using namespace tonetest;

struct BandCase
{
    ToneBand band;
    float control;
    double hz;
    double expectedDb; // the design's magnitude response at hz and 48 kHz
    double toleranceDb;
};

std::ostream& operator<<(std::ostream& os, const BandCase& c)
{
    return os << "band " << static_cast<int>(c.band) << " control " << c.control << " at " << c.hz << " Hz";
}

double measuredGainDb(const BiquadCoefficients& coefficients, double hz)
{
    constexpr float amplitude = 0.1f;
    auto signal = sine(hz, amplitude, static_cast<int>(testRate * 1.5));
    Biquad filter;
    filter.setCoefficients(coefficients);
    filter.process(signal.data(), static_cast<int>(signal.size()));
    return toDb(amplitudeAt(signal, hz, static_cast<int>(testRate / 2)) / amplitude);
}

class ToneBandResponse : public ::testing::TestWithParam<BandCase>
{
};

TEST_P(ToneBandResponse, GainAtFrequency)
{
    const auto& c = GetParam();
    EXPECT_NEAR(measuredGainDb(toneBandCoefficients(c.band, c.control, testRate), c.hz), c.expectedDb, c.toleranceDb);
}

// A shelf reaches half its boost at its corner and nearly all of it an octave or two beyond; the peak reaches its
// whole boost at 425 Hz. Controls at 0 and 1 are the ends of each band's range.
INSTANTIATE_TEST_SUITE_P(
    Bands, ToneBandResponse,
    ::testing::Values(BandCase {ToneBand::bass, 0.5f, 150.0, 0.0, 0.005},
                      BandCase {ToneBand::bass, 1.0f, 150.0, 10.0, 0.01},
                      BandCase {ToneBand::bass, 0.0f, 150.0, -10.0, 0.01},
                      BandCase {ToneBand::bass, 1.0f, 30.0, 19.931, 0.01},
                      BandCase {ToneBand::bass, 0.0f, 30.0, -19.931, 0.01},
                      BandCase {ToneBand::bass, 1.0f, 3000.0, 0.0, 0.01},
                      BandCase {ToneBand::bass, 0.75f, 150.0, 5.0, 0.01},
                      BandCase {ToneBand::middle, 1.0f, 425.0, 15.0, 0.01},
                      BandCase {ToneBand::middle, 0.0f, 425.0, -15.0, 0.01},
                      // A cut is narrower (Q 1.5) than a boost (Q 0.7): an octave up it has mostly gone.
                      BandCase {ToneBand::middle, 1.0f, 850.0, 7.196, 0.01},
                      BandCase {ToneBand::middle, 0.0f, 850.0, -3.089, 0.01},
                      BandCase {ToneBand::middle, 0.5f, 425.0, 0.0, 0.005},
                      // Just below the middle of the control the cut's Q already applies (Q 0.7 would give -0.1425).
                      BandCase {ToneBand::middle, 0.49f, 425.0, -0.3, 0.005},
                      BandCase {ToneBand::middle, 0.49f, 850.0, -0.0494, 0.005},
                      BandCase {ToneBand::middle, 1.0f, 5000.0, 0.316, 0.01},
                      BandCase {ToneBand::treble, 1.0f, 1800.0, 5.0, 0.01},
                      BandCase {ToneBand::treble, 0.0f, 1800.0, -5.0, 0.01},
                      BandCase {ToneBand::treble, 1.0f, 16000.0, 10.0, 0.01},
                      BandCase {ToneBand::treble, 0.0f, 16000.0, -10.0, 0.01},
                      BandCase {ToneBand::treble, 1.0f, 200.0, 0.0, 0.01},
                      BandCase {ToneBand::presence, 1.0f, 3000.0, 6.0, 0.01},
                      BandCase {ToneBand::presence, 0.0f, 3000.0, -6.0, 0.01},
                      BandCase {ToneBand::presence, 1.0f, 16000.0, 11.997, 0.01},
                      BandCase {ToneBand::presence, 0.0f, 16000.0, -11.997, 0.01},
                      BandCase {ToneBand::presence, 0.25f, 3000.0, -3.0, 0.01},
                      BandCase {ToneBand::presence, 1.0f, 300.0, 0.0, 0.01}));

struct HighPassCase
{
    double rate;
    double hz;
    double expectedDb;
    double toleranceDb;
};

class RumbleHighPass : public ::testing::TestWithParam<HighPassCase>
{
};

TEST_P(RumbleHighPass, GainAtFrequency)
{
    const auto& c = GetParam();
    constexpr float amplitude = 0.1f;
    auto signal = sine(c.hz, amplitude, static_cast<int>(c.rate * 2), c.rate);
    Biquad filter;
    filter.setCoefficients(rumbleHighPassCoefficients(c.rate));
    filter.process(signal.data(), static_cast<int>(signal.size()));
    const double measured = amplitudeAt(signal, c.hz, static_cast<int>(c.rate), c.rate);
    EXPECT_NEAR(toDb(measured / amplitude), c.expectedDb, c.toleranceDb);
}

// A second-order Butterworth-like high-pass at 60 Hz: -3 dB at its corner, 12 dB per octave below. At high rates
// the single-precision coefficients of so low a corner round enough to move the response by a few hundredths of a dB.
INSTANTIATE_TEST_SUITE_P(Corner, RumbleHighPass,
                         ::testing::Values(HighPassCase {48000.0, 60.0, -3.012, 0.01},
                                           HighPassCase {48000.0, 20.0, -19.139, 0.01},
                                           HighPassCase {48000.0, 120.0, -0.264, 0.01},
                                           HighPassCase {48000.0, 1000.0, 0.0, 0.01},
                                           HighPassCase {44100.0, 60.0, -3.012, 0.01},
                                           HighPassCase {96000.0, 20.0, -19.139, 0.05}));

TEST(Biquad, NewCoefficientsKeepTheState)
{
    // Sweeping a filter block by block must not restart it: the state carries into the new coefficients.
    Biquad swept, fresh;
    swept.setCoefficients(BiquadCoefficients::lowPass(testRate, 1000.0f, 0.707f));
    for (int i = 0; i < 100; ++i)
        swept.processSample(1.0f);

    const auto moved = BiquadCoefficients::lowPass(testRate, 2000.0f, 0.707f);
    swept.setCoefficients(moved);
    fresh.setCoefficients(moved);
    EXPECT_GT(swept.processSample(0.0f) - fresh.processSample(0.0f), 0.5f);
}
} // namespace
} // namespace veltrane
