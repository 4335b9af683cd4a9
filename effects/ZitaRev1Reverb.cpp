#include "effects/ZitaRev1Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace veltrane::fx
{
namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kLn1000 = 6.907755278982137;
constexpr double kInputScale = 0.3;
constexpr double kDiffusion = 0.6;
constexpr double kMatrixScale = 0.35355339; // 1 / sqrt(8) keeps the Hadamard matrix lossless
constexpr double kDenormalGuard = 1e-20;
constexpr double kWetScale = 0.37;

std::uint32_t samplesOf(double seconds, double rate)
{
    return static_cast<std::uint32_t>(std::floor(seconds * rate + 0.5));
}

std::uint32_t cappedDelay(double samples, std::uint32_t limit)
{
    if (!(samples > 0.0))
        return 0;
    if (samples >= static_cast<double>(limit))
        return limit;
    return static_cast<std::uint32_t>(samples);
}
} // namespace

void setZitaRev1SampleRate(ZitaRev1State& state, std::int32_t rateHz)
{
    const double rate = std::clamp(static_cast<double>(rateHz), 1.0, 192000.0);
    state.sampleRate = rate;
    state.twoPiOverRate = 2.0 * kPi / rate;
    state.piOverRate = kPi / rate;
    state.samplesPerMs = 0.001 * rate;
    for (int k = 0; k < 8; ++k)
    {
        const auto& line = kZitaRev1Channels[k];
        const double total = samplesOf(line.totalSeconds, rate);
        const double allpass = samplesOf(line.allpassSeconds, rate);
        state.decayExponent[k] = total * kLn1000 / rate;
        state.feedbackDelay[k] = cappedDelay(total - allpass, line.feedbackLimit);
        state.allpassDelay[k] = cappedDelay(allpass - 1.0, line.allpassLimit);
    }
    clearZitaRev1State(state);
}

void clearZitaRev1State(ZitaRev1State& state)
{
    state.counter = 0;
    state.mix = 0.0;
    state.levelDb = 0.0;
    for (int k = 0; k < 8; ++k)
    {
        state.crossover[k] = 0.0;
        state.previousFeed[k] = 0.0;
        state.damping[k] = 0.0;
        state.allpassHeld[k] = 0.0;
        state.matrix[k] = 0.0;
    }
    for (int c = 0; c < 2; ++c)
    {
        state.eq1[c] = RegaliaMitraState{};
        state.eq2[c] = RegaliaMitraState{};
    }
    std::memset(state.preDelay, 0, sizeof(state.preDelay));
    std::memset(state.lines, 0, sizeof(state.lines));
}

void processZitaRev1(ZitaRev1State& state, std::int32_t count, const float* inputLeft, const float* inputRight,
                     float* outputLeft, float* outputRight)
{
    if (count <= 0)
        return;

    const ZitaRev1Controls controls = state.controls;

    // Per channel: loop gains for 60 dB of decay in the mid and low decay times, and the damping pole.
    double midGain[8];
    double lowBoost[8];
    double pole[8];
    const double dampingCos = std::cos(state.twoPiOverRate * controls.hfDamping);
    for (int k = 0; k < 8; ++k)
    {
        const double g = std::exp(-state.decayExponent[k] / controls.midRt60);
        const double h = std::exp(-state.decayExponent[k] / controls.lowRt60);
        midGain[k] = g;
        lowBoost[k] = h / g - 1.0;
        const double g2 = g * g;
        // A loop of zero length (only at absurd rates) has g = 1; hold the pole at 1 rather than divide by zero.
        const double b = (1.0 - g2) > 0.0 ? (1.0 - dampingCos * g2) / (1.0 - g2) : 1.0;
        pole[k] = (b * b - 1.0) > 0.0 ? b - std::sqrt(b * b - 1.0) : b;
    }

    const double inverseCrossover = 1.0 / std::tan(state.piOverRate * controls.lfCrossover);
    const double crossoverFeedback = 1.0 - inverseCrossover;
    const double crossoverNorm = 1.0 / (1.0 + inverseCrossover);

    const std::uint32_t preDelay =
        cappedDelay(static_cast<double>(controls.inDelay) * state.samplesPerMs, kZitaRev1PreDelayLimit);

    const RegaliaMitraCoefficients eq1 = regaliaMitraPeak(controls.eq1Freq, controls.eq1Level, state.twoPiOverRate);
    const RegaliaMitraCoefficients eq2 = regaliaMitraPeak(controls.eq2Freq, controls.eq2Level, state.twoPiOverRate);
    const double targetMix = controls.dryWetMix;
    const double targetLevel = controls.level;

    constexpr std::uint32_t preMask = kZitaRev1PreDelayLength - 1;
    std::uint32_t counter = state.counter;

    for (std::int32_t i = 0; i < count; ++i)
    {
        const double x[2] = {inputLeft[i], inputRight[i]};

        state.mix = 0.999 * state.mix + 0.001 * targetMix;
        state.levelDb = 0.999 * state.levelDb + 0.001 * targetLevel;
        const double outputGain = std::pow(10.0, 0.05 * state.levelDb);

        double delayedInput[2];
        for (int c = 0; c < 2; ++c)
        {
            state.preDelay[c][counter & preMask] = x[c];
            delayedInput[c] = kInputScale * state.preDelay[c][(counter - preDelay) & preMask];
        }

        double y[8];
        for (int k = 0; k < 8; ++k)
        {
            const auto& line = kZitaRev1Channels[k];
            const double u = state.matrix[line.fedBy];

            // Split the loop signal at the crossover so the low band decays with its own time.
            state.crossover[k] = (u + state.previousFeed[k] - crossoverFeedback * state.crossover[k]) * crossoverNorm;
            state.previousFeed[k] = u;
            state.damping[k] = pole[k] * state.damping[k]
                               + (1.0 - pole[k]) * midGain[k] * (u + lowBoost[k] * state.crossover[k]);

            double* feedbackLine = state.lines + kZitaRev1Layout.feedbackOffset[k];
            const std::uint32_t feedbackMask = zitaRev1LineLength(line.feedbackLimit) - 1;
            feedbackLine[counter & feedbackMask] = state.damping[k] * kMatrixScale + kDenormalGuard;
            const double diffuserInput = feedbackLine[(counter - state.feedbackDelay[k]) & feedbackMask]
                                         + line.inputSign * delayedInput[line.inputSide];

            const double held = state.allpassHeld[k];
            double w;
            if (line.allpassPlus)
            {
                w = diffuserInput + kDiffusion * held;
                y[k] = held - kDiffusion * w;
            }
            else
            {
                w = diffuserInput - kDiffusion * held;
                y[k] = held + kDiffusion * w;
            }
            double* allpassLine = state.lines + kZitaRev1Layout.allpassOffset[k];
            const std::uint32_t allpassMask = zitaRev1LineLength(line.allpassLimit) - 1;
            allpassLine[counter & allpassMask] = w;
            state.allpassHeld[k] = allpassLine[(counter - state.allpassDelay[k]) & allpassMask];
        }

        // 8 x 8 Hadamard matrix as two butterfly stages over pair sums and pair differences.
        const double s12 = y[0] + y[1], s34 = y[2] + y[3], s56 = y[4] + y[5], s78 = y[6] + y[7];
        const double d21 = y[1] - y[0], d34 = y[2] - y[3], d56 = y[4] - y[5], d78 = y[6] - y[7];
        double* m = state.matrix;
        m[0] = s12 + s34 + s56 + s78;
        m[1] = s12 + s34 - s56 - s78;
        m[2] = s12 - s34 + s56 - s78;
        m[3] = s12 - s34 - s56 + s78;
        m[4] = d21 + d34 + d56 + d78;
        m[5] = d21 + d34 - d56 - d78;
        m[6] = d21 - d34 + d56 - d78;
        m[7] = d21 - d34 - d56 + d78;

        double wet[2] = {kWetScale * (m[1] + m[2]), kWetScale * (m[1] - m[2])};
        for (int c = 0; c < 2; ++c)
        {
            wet[c] = runRegaliaMitra(eq1, state.eq1[c], wet[c]);
            wet[c] = runRegaliaMitra(eq2, state.eq2[c], wet[c]);
        }

        const double dryShare = (1.0 - state.mix) * 0.5;
        const double wetShare = (1.0 + state.mix) * 0.5;
        outputLeft[i] = static_cast<float>((x[0] * dryShare + wet[0] * wetShare) * outputGain);
        outputRight[i] = static_cast<float>((x[1] * dryShare + wet[1] * wetShare) * outputGain);
        ++counter;
    }
    state.counter = counter;
}
} // namespace veltrane::fx
