#include "effects/ZitaRev1Reverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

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

// Writes the newest sample of a line one longer than its delay and returns the one written delay samples before.
inline double writeAndRead(double* line, std::uint32_t length, std::uint32_t& position, double value)
{
    line[position] = value;
    position = position + 1 == length ? 0 : position + 1;
    return line[position];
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
    std::uint32_t delays[16];
    std::copy(std::begin(state.feedbackDelay), std::end(state.feedbackDelay), delays);
    std::copy(std::begin(state.allpassDelay), std::end(state.allpassDelay), delays + 8);
    std::uint32_t start = 0;
    for (int k = 0; k < 16; ++k)
    {
        state.lineStart[k] = start;
        state.lineLength[k] = delays[k] + 1;
        start += delays[k] + 1;
    }
    clearZitaRev1State(state);
}

void clearZitaRev1State(ZitaRev1State& state)
{
    state.counter = 0;
    for (auto& position : state.linePosition)
        position = 0;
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

    // (1 - pole) x mid gain, the damping filter's input weight; the diffusion signed by the diffuser's convention,
    // since d + (-c) h and h - (-c) w are exactly d - c h and h + c w.
    double dampingGain[8];
    double diffusion[8];
    for (int k = 0; k < 8; ++k)
    {
        dampingGain[k] = (1.0 - pole[k]) * midGain[k];
        diffusion[k] = kZitaRev1Channels[k].allpassPlus ? kDiffusion : -kDiffusion;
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

    // The loop state lives in locals for the block: the delay lines are doubles too, so every write to a line would
    // otherwise force the compiler to reload all of it from the state.
    double mix = state.mix;
    double levelDb = state.levelDb;
    double gainDb = std::numeric_limits<double>::quiet_NaN();
    double outputGain = 1.0;
    double crossover[8], previousFeed[8], damping[8], allpassHeld[8], m[8];
    for (int k = 0; k < 8; ++k)
    {
        crossover[k] = state.crossover[k];
        previousFeed[k] = state.previousFeed[k];
        damping[k] = state.damping[k];
        allpassHeld[k] = state.allpassHeld[k];
        m[k] = state.matrix[k];
    }
    RegaliaMitraState eq1State[2] = {state.eq1[0], state.eq1[1]};
    RegaliaMitraState eq2State[2] = {state.eq2[0], state.eq2[1]};
    double* const lines = state.lines;
    double* line[16];
    std::uint32_t lineLength[16], position[16];
    for (int k = 0; k < 16; ++k)
    {
        line[k] = lines + state.lineStart[k];
        lineLength[k] = state.lineLength[k];
        position[k] = state.linePosition[k];
    }
    double* const preDelayLines[2] = {state.preDelay[0], state.preDelay[1]};

    for (std::int32_t i = 0; i < count; ++i)
    {
        const double x[2] = {inputLeft[i], inputRight[i]};

        mix = 0.999 * mix + 0.001 * targetMix;
        levelDb = 0.999 * levelDb + 0.001 * targetLevel;
        // The level glide settles on one value, and the gain only changes with it.
        if (!(levelDb == gainDb))
        {
            gainDb = levelDb;
            outputGain = std::pow(10.0, 0.05 * levelDb);
        }

        double delayedInput[2];
        for (int c = 0; c < 2; ++c)
        {
            preDelayLines[c][counter & preMask] = x[c];
            delayedInput[c] = kInputScale * preDelayLines[c][(counter - preDelay) & preMask];
        }

        // The channels' filters first, side by side, then the lines, whose reads and writes scatter.
        double feed[8];
        for (int k = 0; k < 8; ++k)
        {
            const double u = m[kZitaRev1Channels[k].fedBy];
            // Split the loop signal at the crossover so the low band decays with its own time.
            crossover[k] = (u + previousFeed[k] - crossoverFeedback * crossover[k]) * crossoverNorm;
            previousFeed[k] = u;
            damping[k] = pole[k] * damping[k] + dampingGain[k] * (u + lowBoost[k] * crossover[k]);
            feed[k] = damping[k] * kMatrixScale + kDenormalGuard;
        }

        double diffuserInput[8];
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
        {
            const auto& channel = kZitaRev1Channels[k];
            diffuserInput[k] = writeAndRead(line[k], lineLength[k], position[k], feed[k])
                               + channel.inputSign * delayedInput[channel.inputSide];
        }

        double w[8];
        double y[8];
        for (int k = 0; k < 8; ++k)
        {
            w[k] = diffuserInput[k] + diffusion[k] * allpassHeld[k];
            y[k] = allpassHeld[k] - diffusion[k] * w[k];
        }

#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k)
        {
            allpassHeld[k] = writeAndRead(line[8 + k], lineLength[8 + k], position[8 + k], w[k]);
        }

        // 8 x 8 Hadamard matrix as two butterfly stages over pair sums and pair differences.
        const double s12 = y[0] + y[1], s34 = y[2] + y[3], s56 = y[4] + y[5], s78 = y[6] + y[7];
        const double d21 = y[1] - y[0], d34 = y[2] - y[3], d56 = y[4] - y[5], d78 = y[6] - y[7];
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
            wet[c] = runRegaliaMitra(eq1, eq1State[c], wet[c]);
            wet[c] = runRegaliaMitra(eq2, eq2State[c], wet[c]);
        }

        const double dryShare = (1.0 - mix) * 0.5;
        const double wetShare = (1.0 + mix) * 0.5;
        outputLeft[i] = static_cast<float>((x[0] * dryShare + wet[0] * wetShare) * outputGain);
        outputRight[i] = static_cast<float>((x[1] * dryShare + wet[1] * wetShare) * outputGain);
        ++counter;
    }

    state.mix = mix;
    state.levelDb = levelDb;
    for (int k = 0; k < 16; ++k)
        state.linePosition[k] = position[k];
    for (int k = 0; k < 8; ++k)
    {
        state.crossover[k] = crossover[k];
        state.previousFeed[k] = previousFeed[k];
        state.damping[k] = damping[k];
        state.allpassHeld[k] = allpassHeld[k];
        state.matrix[k] = m[k];
    }
    for (int c = 0; c < 2; ++c)
    {
        state.eq1[c] = eq1State[c];
        state.eq2[c] = eq2State[c];
    }
    state.counter = counter;
}
} // namespace veltrane::fx
