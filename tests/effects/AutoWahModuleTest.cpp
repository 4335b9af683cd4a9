#include "EffectTestSignals.h"
#include "ModuleConformance.h"
#include "ModuleTestHost.h"

#include "effects/AutoWahModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane::fx
{
namespace
{
using conformance::Channels;
using testing::ModuleTestHost;

const bool kConformanceRows = conformance::registerModuleRows({
    "auto",
    "auto",
    "",
    "",
    "",
    Channels::mono,
    /*hasActivate*/ false,
    /*hasLoadLayout*/ false,
    {
        {"crybaby.level", "", "SA", 0.1f, 0.0f, 1.0f, 0.01f},
        {"crybaby.wah", "", "SA", 0.0f, 0.0f, 1.0f, 0.01f},
        {"crybaby.wet_dry", "dry/wet", "SA", 100.0f, 0.0f, 100.0f, 1.0f},
    },
});

constexpr int kRate = 48000;

double rms(const std::vector<float>& s, std::size_t from)
{
    double sum = 0.0;
    for (std::size_t n = from; n < s.size(); ++n)
        sum += static_cast<double>(s[n]) * s[n];
    return std::sqrt(sum / static_cast<double>(s.size() - from));
}

// Full wet and full filter weight: the output is the filtered signal alone.
void filteredOnly(ModuleTestHost& host)
{
    host.variable("crybaby.wet_dry") = 100.0f;
    host.variable("crybaby.wah") = 1.0f;
    host.variable("crybaby.level") = 1.0f;
}

TEST(AutoWah, NoFilterAndNoWetDoublesTheInputAndFeedsTheResonatorNothing)
{
    ModuleTestHost host(makeAutoWahModule, kRate);
    host.variable("crybaby.wet_dry") = 0.0f;
    host.variable("crybaby.wah") = 0.0f;
    host.variable("crybaby.level") = 1.0f;
    const auto in = testing::noise(kRate / 2, 1, 0.8f);
    const auto out = host.processed(in);
    for (std::size_t n = 0; n < in.size(); ++n)
        ASSERT_EQ(out[n], 2.0f * in[n]) << "sample " << n;
    const auto& state = moduleState<AutoWahModule>(host.module);
    EXPECT_EQ(state.y1, 0.0f);
    EXPECT_EQ(state.y2, 0.0f);
}

TEST(AutoWah, FullWetAndFullWahLeaveNoDrySignal)
{
    // A steady level: the resonator settles and its difference output goes to 0, so any dry share would remain.
    ModuleTestHost host(makeAutoWahModule, kRate);
    filteredOnly(host);
    const auto out = host.processed(std::vector<float>(kRate, 0.3f));
    EXPECT_NEAR(out.back(), 0.0f, 1e-5f);
}

TEST(AutoWah, SilenceKeepsTheEnvelopeAtZeroAndTheFilterAtRest)
{
    ModuleTestHost host(makeAutoWahModule, kRate);
    const auto out = host.processed(std::vector<float>(kRate, 0.0f));
    const auto& s = moduleState<AutoWahModule>(host.module);
    EXPECT_EQ(s.peak, 0.0f);
    EXPECT_EQ(s.envelope, 0.0f);
    EXPECT_EQ(out, std::vector<float>(kRate, 0.0f));

    // Rest setting at v = 0: radius 1 - w1 / 2^3, centre 450 Hz, filter gain 0.1.
    const double w1 = 2 * M_PI * 225.0 / kRate, w2 = 2 * M_PI * 450.0 / kRate;
    const double radius = 1.0 - w1 / 8.0;
    // The 32-bit glides settle only to within their rounding dead band (about 1e-4 for values near 2).
    EXPECT_NEAR(s.a2, radius * radius, 2e-4);
    EXPECT_NEAR(s.a1, -2.0 * radius * std::cos(w2), 2e-4);
    EXPECT_NEAR(s.gain, 0.1, 1e-5);
}

TEST(AutoWah, BurstMovesThePeakAtOnceAndTheSweepFollowsInAboutTenMilliseconds)
{
    ModuleTestHost host(makeAutoWahModule, kRate);
    const auto& s = moduleState<AutoWahModule>(host.module);
    host.processed(std::vector<float>(kRate / 10, 0.0f));

    constexpr float kBurst = 0.5f;
    host.processed({kBurst});
    EXPECT_EQ(s.peak, kBurst) << "instant attack";

    // One time constant (10 ms) into the burst the envelope has covered 1 - 1/e of the way.
    host.processed(std::vector<float>(kRate / 100 - 1, kBurst));
    EXPECT_NEAR(s.envelope, kBurst * (1.0 - std::exp(-1.0)), kBurst * 5e-3);
    host.processed(std::vector<float>(kRate / 10, kBurst));
    EXPECT_NEAR(s.envelope, kBurst, kBurst * 1e-3);

    // After the burst the peak follower lets go with its 100 ms time constant.
    host.processed(std::vector<float>(kRate / 10, 0.0f));
    EXPECT_NEAR(s.peak, kBurst * std::exp(-1.0), kBurst * 5e-3);
}

// A steady sine's level sets v and with it the resonator's pole angle, 450 x 2^(2.3 v) Hz: a whisper rests at
// about 450 Hz and a signal above full scale sits at about 2216 Hz. The loudest response lies near the poles; at full
// level the resonance is broad and the DC-blocking difference pulls that peak a little higher.
struct CentreCase
{
    const char* name;
    double amplitude;
    double expectedCentreHz;
    double peakTolerance; // relative
};

const CentreCase kCentres[] = {
    {"WhisperRestsAt450Hz", 1e-3, 450.0 * std::pow(2.0, 2.3 * 1e-3), 0.02},
    {"FullLevelMovesTo2216Hz", 2.0, 450.0 * std::pow(2.0, 2.3), 0.05},
};

class AutoWahCentre : public ::testing::TestWithParam<CentreCase>
{
};

TEST_P(AutoWahCentre, ResonanceSitsWhereTheLevelPutsIt)
{
    const auto& row = GetParam();
    {
        ModuleTestHost host(makeAutoWahModule, kRate);
        filteredOnly(host);
        host.processed(testing::sine(kRate / 2, row.expectedCentreHz, kRate, row.amplitude));
        const auto& s = moduleState<AutoWahModule>(host.module);
        const double poleHz = std::acos(-s.a1 / (2.0 * std::sqrt(s.a2))) * kRate / (2.0 * M_PI);
        // Within the glides' rounding dead band, which is about 1 % of the pole angle at rest.
        EXPECT_NEAR(poleHz, row.expectedCentreHz, row.expectedCentreHz * 0.02);
    }

    // Scan around the expected centre in 1 % steps and find the loudest response.
    double bestHz = 0.0, bestGain = 0.0;
    for (double ratio = 0.7; ratio <= 1.3; ratio *= 1.01)
    {
        ModuleTestHost host(makeAutoWahModule, kRate);
        filteredOnly(host);
        const double f = row.expectedCentreHz * ratio;
        const auto out = host.processed(testing::sine(kRate / 2, f, kRate, row.amplitude));
        const double gain = rms(out, kRate / 4) / (row.amplitude / std::sqrt(2.0));
        if (gain > bestGain)
        {
            bestGain = gain;
            bestHz = f;
        }
    }
    EXPECT_NEAR(bestHz, row.expectedCentreHz, row.expectedCentreHz * row.peakTolerance);
}

INSTANTIATE_TEST_SUITE_P(Levels, AutoWahCentre, ::testing::ValuesIn(kCentres),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(AutoWah, FilteredPathFadesInAfterClearState)
{
    // The filter gain glides up from 0 by 0.999 per sample, so 1000 samples after clearState it has covered
    // 1 - 0.999^1000 (about 63 %) of its way to 0.1, and the wet output rises instead of starting at full strength.
    ModuleTestHost host(makeAutoWahModule, kRate);
    filteredOnly(host);
    host.processed(testing::sine(kRate, 450.0, kRate, 0.001)); // settle at rest
    const auto& s = moduleState<AutoWahModule>(host.module);
    ASSERT_NEAR(s.gain, 0.1f, 5e-4f);

    host.clear();
    EXPECT_EQ(s.gain, 0.0f);
    const auto out = host.processed(testing::sine(1000, 450.0, kRate, 0.001));
    EXPECT_NEAR(s.gain, 0.1 * (1.0 - std::pow(0.999, 1000)), 0.1 * 1e-2);

    const auto later = host.processed(testing::sine(8000, 450.0, kRate, 0.001));
    const double early = rms(std::vector<float>(out.begin(), out.begin() + 200), 0);
    EXPECT_LT(early, 0.05 * rms(later, 6000));
}

TEST(AutoWah, ReadsItsControlsThroughTheStorageTheHostReturned)
{
    // The host hands back storage of its own; the module's own floats keep their initial values.
    ModuleTestHost host(makeAutoWahModule, kRate, ModuleTestHost::Storage::host);
    host.variable("crybaby.wet_dry") = 0.0f;
    host.variable("crybaby.wah") = 0.0f;
    ASSERT_NE(&host.variable("crybaby.wet_dry"), &host.moduleFloat("crybaby.wet_dry"));
    const auto in = testing::noise(4096, 2, 0.5f);
    const auto out = host.processed(in);
    for (std::size_t n = 0; n < in.size(); ++n)
        ASSERT_EQ(out[n], 2.0f * in[n]) << "sample " << n;
}
} // namespace
} // namespace veltrane::fx
