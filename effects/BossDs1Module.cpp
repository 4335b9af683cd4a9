#include "effects/BossDs1Module.h"

#include "effects/BossDs1CircuitData.h"
#include "effects/DriveBilinear.h"
#include "effects/DriveTable.h"
#include "effects/ModuleRecord.h"
#include "effects/OversampledBlock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane::fx
{
namespace
{
constexpr std::int32_t kInternalRate = 96000;
constexpr double kPi = 3.141592653589793;
constexpr double kOutputDiodeStart = 0.006;
// The gain stage's fixed resistance: the Dist pot's full 100k plus 4.7k.
constexpr double kTotalResistance = 2.0 * 100000.0 + 4700.0;
// Output stage: two coupling networks around the output buffer, a second-order high-pass whose analog denominator
// is A s^2 + B s + C with 4A, 2B and C below (the bilinear transform's a0 = 4A F^2 + 2B F + C). Its passband gain
// is the buffer's unity gain into the 10k output resistor and the 10k load: one half.
constexpr double kOutput4A = 4.338839e-10;
constexpr double kOutput2B = 6.90412e-9;
constexpr double kOutputC = 2.338021e-8;
constexpr double kOutputGain = 0.5;

BossDs1Module& ds1(EffectModuleDescriptor* handle)
{
    return moduleState<BossDs1Module>(handle);
}

void clearState(EffectModuleDescriptor* handle)
{
    ds1(handle).state = BossDs1State{};
}

void setSampleRate(std::int32_t rateHz, EffectModuleDescriptor* handle)
{
    auto& m = ds1(handle);
    m.resampler.setup(rateHz, kInternalRate);
    m.constants = bossDs1RateConstants(static_cast<double>(kInternalRate));
    clearState(handle);
}

// The gain stage's diode pair, signed against x.
double gainDiodes(double x)
{
    const double u = compressDriveInput(std::fabs(x));
    return -signOf(x) * std::fabs(lookupDriveTable(kBossDs1GainDiodes, kDriveTableStep * u));
}

// Second-order direct form II step; a and b are z^-0..2 coefficients, inv is 1 / a[0], h holds the two past
// internal values.
double secondOrder(double x, const double (&a)[3], const double (&b)[3], double inv, double (&h)[2])
{
    const double w = x - (a[1] * h[0] + a[2] * h[1]) * inv;
    const double y = (b[0] * w + b[1] * h[0] + b[2] * h[1]) * inv;
    h[1] = h[0];
    h[0] = w;
    return y;
}

void processMono(std::int32_t count, const float* input, float* output, EffectModuleDescriptor* handle)
{
    if (count <= 0)
        return;
    auto& m = ds1(handle);
    processOversampled(m.resampler, count, input, output,
                       [&m](std::int32_t n, float* internal) { bossDs1ProcessInternal(m, n, internal, internal); });
}

std::int32_t registerVariables(const ModuleRegistrar& registrar)
{
    if (registrar.module == nullptr || registrar.registerVariable == nullptr)
        return 0;
    auto& m = ds1(registrar.module);
    const auto add = registrar.registerVariable;
    add("bossds1.Level", "Level", "S", "", &m.level, 3.0f, -20.0f, 12.0f, 0.1f, nullptr);
    add("bossds1.Tone", "Tone", "S", "", &m.tone, 0.7f, 0.0f, 1.0f, 0.01f, nullptr);
    add("bossds1.drive", "Drive", "S", "", &m.drive, 0.5f, 0.0f, 1.0f, 0.01f, nullptr);
    return 0;
}
} // namespace

BossDs1Rate bossDs1RateConstants(double rate)
{
    BossDs1Rate c;
    const double F = std::clamp(rate, 1.0, 192000.0);
    c.rate = F;
    c.couplingPole = (5.274068e-4 - 2.082235e-5 * F) / (5.274068e-4 + 2.082235e-5 * F);
    c.couplingGain = 2.061795e-5 * F / (5.274068e-4 + 2.082235e-5 * F);
    c.highPassPole = (1.668335e-3 - 2.079858e-5 * F) / (1.668335e-3 + 2.079858e-5 * F);
    c.highPassGain = 1.89078e-5 * F / (1.668335e-3 + 2.079858e-5 * F);
    c.kappa = 9.4e-8 * F;
    c.diodePole = (0.3259452 - 1.404281e-5 * F) / (0.3259452 + 1.404281e-5 * F);
    c.diodeGain = 0.450818 / (0.3259452 + 1.404281e-5 * F);

    bilinearFixed<3>(kBossDs1BoosterNumerator, F, c.booster[0]);
    bilinearFixed<3>(kBossDs1BoosterDenominator, F, c.booster[1]);
    bilinearPolynomial<2, 2>(kBossDs1DriveNumerator, F, c.driveNumerator);
    bilinearPolynomial<2, 2>(kBossDs1DriveDenominator, F, c.driveDenominator);
    bilinearPolynomial<2, 3>(kBossDs1ToneNumerator, F, c.toneNumerator);
    bilinearPolynomial<2, 3>(kBossDs1ToneDenominator, F, c.toneDenominator);

    const double a2 = kOutput4A * F * F;
    const double a1 = kOutput2B * F;
    c.output[1][0] = a2 + a1 + kOutputC;
    c.output[1][1] = 2.0 * kOutputC - 2.0 * a2;
    c.output[1][2] = a2 - a1 + kOutputC;
    c.output[0][0] = kOutputGain * a2;
    c.output[0][1] = -2.0 * kOutputGain * a2;
    c.output[0][2] = kOutputGain * a2;
    return c;
}

double bossDs1DriveResistance(double delta)
{
    return (1.0 - delta) * 100000.0 + 4700.0;
}

double bossDs1OutputDiodes(double c)
{
    const float* table = c >= 0.0 ? kBossDs1OutputDiodesPositive : kBossDs1OutputDiodesNegative;
    const double magnitude = std::fabs(c);
    // Below the table's start the first segment, extended, would cross zero at 0.0011 and hand tiny signals back
    // with the wrong sign; a diode never does that, so the curve runs straight from the origin to the first point.
    if (magnitude < kOutputDiodeStart)
        return c * (static_cast<double>(table[0]) / kOutputDiodeStart);
    return signOf(c) * lookupDriveTable(table, kDriveTableStep * (magnitude - kOutputDiodeStart));
}

void bossDs1ProcessInternal(BossDs1Module& m, std::int32_t count, const float* input, float* output)
{
    const BossDs1Rate& c = m.constants;
    BossDs1State& s = m.state;
    const double toneTarget = m.tone;
    const double driveTarget = m.drive;
    const double levelTarget = std::pow(10.0, 0.05 * static_cast<double>(m.level));
    const double totalTerm = kTotalResistance * c.kappa;
    const double boosterInv = 1.0 / c.booster[1][0];
    const double outputInv = 1.0 / c.output[1][0];

    // What depends on the drive and tone glides alone. The glides settle on fixed values within a few thousand
    // samples, so these are recomputed only while a glide still moves (and once per block).
    double driveGlide = std::numeric_limits<double>::quiet_NaN();
    double da[3] = {};
    double db[3] = {};
    double driveInv = 0.0;
    double M = 0.0;
    double toneGlide = std::numeric_limits<double>::quiet_NaN();
    double ta[3] = {};
    double tb[3] = {};
    double toneInv = 0.0;

    for (std::int32_t n = 0; n < count; ++n)
    {
        const double x = input[n];
        s.tone = 0.993 * s.tone + 0.007 * toneTarget;
        s.delta = 0.993 * s.delta + 0.002198 * driveTarget;

        // Input coupling.
        const double v = x - c.couplingPole * s.coupling;
        const double in = (v - s.coupling) * c.couplingGain;
        s.coupling = v;

        // Booster, third order.
        const double* bn = c.booster[0];
        const double* bd = c.booster[1];
        double* bh = s.booster;
        const double bw = in - (bd[1] * bh[0] + bd[2] * bh[1] + bd[3] * bh[2]) * boosterInv;
        const double boosted = (bn[0] * bw + bn[1] * bh[0] + bn[2] * bh[1] + bn[3] * bh[2]) * boosterInv;
        bh[2] = bh[1];
        bh[1] = bh[0];
        bh[0] = bw;

        // Op-amp drive gain, second order in the drive glide, then the soft limit and its coupling high-pass.
        if (!(s.delta == driveGlide))
        {
            driveGlide = s.delta;
            for (int k = 0; k < 3; ++k)
            {
                da[k] = c.driveDenominator[k][0] + c.driveDenominator[k][1] * s.delta;
                db[k] = c.driveNumerator[k][0] + c.driveNumerator[k][1] * s.delta;
            }
            driveInv = 1.0 / da[0];
            M = bossDs1DriveResistance(s.delta) * c.kappa;
        }
        const double driven = secondOrder(boosted, da, db, driveInv, s.driveSection);
        const double limited = std::atan(driven) / kPi;
        const double h = limited - c.highPassPole * s.highPass;
        const double b = (h - s.highPass) * c.highPassGain;
        s.highPass = h;

        // Gain stage with the diode pair in its loop: the diodes' voltage, the RC gain section on the rest, and one
        // correction of the diode voltage.
        const double T = gainDiodes(b);
        const double e = b - T;
        const double G = totalTerm;
        s.gainOutput = ((G + 1.0) * e + (1.0 - G) * s.gainInput - (1.0 - M) * s.gainOutput) / (M + 1.0);
        s.gainInput = e;
        const double o = T + s.gainOutput - b;
        const double stage = b - (gainDiodes(o) + T);

        // Output diodes and their low-pass.
        const double W = bossDs1OutputDiodes(stage);
        const double z = W - c.diodePole * s.diodeLowPass;
        const double l = (z + s.diodeLowPass) * c.diodeGain;
        s.diodeLowPass = z;

        // Tone network, second order in the tone glide.
        if (!(s.tone == toneGlide))
        {
            toneGlide = s.tone;
            const double t = s.tone;
            for (int k = 0; k < 3; ++k)
            {
                ta[k] = c.toneDenominator[k][0] + (c.toneDenominator[k][1] + c.toneDenominator[k][2] * t) * t;
                tb[k] = c.toneNumerator[k][0] + (c.toneNumerator[k][1] + c.toneNumerator[k][2] * t) * t;
            }
            toneInv = 1.0 / ta[0];
        }
        const double toned = secondOrder(l, ta, tb, toneInv, s.toneHistory);
        const double out = secondOrder(toned, c.output[1], c.output[0], outputInv, s.outputHistory);

        s.level = 0.993 * s.level + 0.007 * levelTarget;
        output[n] = static_cast<float>(s.level * out);
    }
}

EffectModuleDescriptor* makeBossDs1Module()
{
    return newModuleRecord<BossDs1Module>({"bossds1", "DS1", "Distortion", "DS1 simulation", "DS1"},
                                          monoFunctions(processMono, setSampleRate, registerVariables, clearState));
}
} // namespace veltrane::fx
