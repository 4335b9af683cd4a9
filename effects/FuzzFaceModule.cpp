#include "effects/FuzzFaceModule.h"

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
constexpr double kClipStart = 0.005;

FuzzFaceModule& fuzzFace(EffectModuleDescriptor* handle)
{
    return moduleState<FuzzFaceModule>(handle);
}

void clearState(EffectModuleDescriptor* handle)
{
    fuzzFace(handle).state = FuzzFaceState{};
}

void setSampleRate(std::int32_t rateHz, EffectModuleDescriptor* handle)
{
    auto& m = fuzzFace(handle);
    const double rate = std::clamp(static_cast<double>(rateHz), 1.0, 192000.0);
    bilinearPolynomial<3, kFuzzFaceMonomials>(kFuzzFaceNumerator, rate, m.numerator);
    bilinearPolynomial<3, kFuzzFaceMonomials>(kFuzzFaceDenominator, rate, m.denominator);
    m.resampler.setup(rateHz, kInternalRate);
    clearState(handle);
}

} // namespace

void fuzzFaceFilter(FuzzFaceModule& m, std::int32_t count, const float* input, float* output)
{
    FuzzFaceState& s = m.state;
    const double fuzzTarget = 1.0 - static_cast<double>(m.fuzz);
    const double driveTarget = 1.0 - static_cast<double>(m.drive);
    const double inputTarget = m.input;
    double a[4] = {};
    double b[4] = {};
    double inv = 0.0;
    // The glides settle on fixed values within a tenth of a second; the coefficients are recomputed only while any
    // of them still moves (and once per block).
    double coefficientsFuzz = std::numeric_limits<double>::quiet_NaN();
    double coefficientsDrive = coefficientsFuzz;
    double coefficientsInput = coefficientsFuzz;

    for (std::int32_t n = 0; n < count; ++n)
    {
        s.fuzz = 0.993 * s.fuzz + 0.007 * fuzzTarget;
        s.drive = 0.993 * s.drive + 0.007 * driveTarget;
        s.input = 0.993 * s.input + 0.007 * inputTarget;
        if (!(s.fuzz == coefficientsFuzz && s.drive == coefficientsDrive && s.input == coefficientsInput))
        {
            fuzzFaceCoefficients(m, s.fuzz, s.drive, s.input, a, b);
            inv = 1.0 / a[0];
            coefficientsFuzz = s.fuzz;
            coefficientsDrive = s.drive;
            coefficientsInput = s.input;
        }

        double* w = s.w;
        w[0] = static_cast<double>(input[n]) - (a[1] * w[1] + a[2] * w[2] + a[3] * w[3]) * inv;
        const double y = (b[0] * w[0] + b[1] * w[1] + b[2] * w[2] + b[3] * w[3]) * inv;
        w[3] = w[2];
        w[2] = w[1];
        w[1] = w[0];
        output[n] = static_cast<float>(y);
    }
}

namespace
{
void clipInternal(std::int32_t count, float* samples)
{
    for (std::int32_t n = 0; n < count; ++n)
        samples[n] = static_cast<float>(fuzzFaceClip(samples[n]));
}

void processMono(std::int32_t count, const float* input, float* output, EffectModuleDescriptor* handle)
{
    if (count <= 0)
        return;
    auto& m = fuzzFace(handle);
    fuzzFaceFilter(m, count, input, output);

    // Without converters for this rate the clipper works at the host rate: it aliases, but the fuzz still distorts
    // and stays within the collector limits, where the filter alone would be far louder than full scale.
    if (m.resampler.isReady())
        processOversampled(m.resampler, count, output, output, clipInternal);
    else
        clipInternal(count, output);

    FuzzFaceState& s = m.state;
    const double target = m.level;
    for (std::int32_t n = 0; n < count; ++n)
    {
        s.level = 0.999 * s.level + 0.001 * target;
        output[n] = static_cast<float>(s.level * static_cast<double>(output[n]));
    }
}

std::int32_t registerVariables(const ModuleRegistrar& registrar)
{
    if (registrar.module == nullptr || registrar.registerVariable == nullptr)
        return 0;
    auto& m = fuzzFace(registrar.module);
    const auto add = registrar.registerVariable;
    add("fuzzfacegt.Level", "Level", "S", "", &m.level, 0.5f, 0.0f, 1.0f, 0.01f, nullptr);
    add("fuzzfacegt.Drive", "Drive", "S", "", &m.drive, 0.5f, 0.0f, 1.0f, 0.01f, nullptr);
    add("fuzzfacegt.Fuzz", "Fuzz", "S", "", &m.fuzz, 0.5f, 0.0f, 1.0f, 0.01f, nullptr);
    add("fuzzfacegt.Input", "Input", "S", "", &m.input, 0.5f, 0.0f, 1.0f, 0.01f, nullptr);
    return 0;
}
} // namespace

double fuzzFaceClip(double x)
{
    const double u = compressDriveInput(std::fabs(x));
    const float* table = x >= 0.0 ? kFuzzFaceClipPositive : kFuzzFaceClipNegative;
    return -signOf(x) * lookupDriveTable(table, kDriveTableStep * (u - kClipStart));
}

void fuzzFaceCoefficients(const FuzzFaceModule& m, double f, double r, double i, double (&a)[4], double (&b)[4])
{
    // Monomial f^p r^q i^t at p + 3 (q + 2 t).
    const double fp[3] = {1.0, f, f * f};
    double mono[kFuzzFaceMonomials];
    for (int t = 0; t < 2; ++t)
        for (int q = 0; q < 2; ++q)
            for (int p = 0; p < 3; ++p)
                mono[p + 3 * (q + 2 * t)] = fp[p] * (q ? r : 1.0) * (t ? i : 1.0);

    for (int k = 0; k < 4; ++k)
    {
        double ak = 0.0;
        double bk = 0.0;
        for (int j = 0; j < kFuzzFaceMonomials; ++j)
        {
            ak += m.denominator[k][j] * mono[j];
            bk += m.numerator[k][j] * mono[j];
        }
        a[k] = ak;
        b[k] = bk;
    }
}

EffectModuleDescriptor* makeFuzzFaceModule()
{
    return newModuleRecord<FuzzFaceModule>({"fuzzfacegt", "Fuzz Face Mod", "Fuzz", "Fuzz Face simulation", "FF Mod"},
                                           monoFunctions(processMono, setSampleRate, registerVariables, clearState));
}
} // namespace veltrane::fx
