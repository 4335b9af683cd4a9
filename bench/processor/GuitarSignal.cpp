#include "GuitarSignal.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace veltrane::bench
{
namespace
{
constexpr double phraseSeconds = 4.0;
constexpr double noteSeconds = 0.5;
constexpr int harmonics = 8;
// An open E chord picked string by string, low to high, then back down.
constexpr std::array<double, 8> notesHz { 82.41, 123.47, 164.81, 207.65, 246.94, 329.63, 246.94, 164.81 };
} // namespace

GuitarSignal::GuitarSignal(double sampleRate)
{
    const auto length = static_cast<std::size_t>(phraseSeconds * sampleRate);
    phrase.assign(length, 0.0f);
    const double twoPi = 2.0 * std::acos(-1.0);
    const auto noteLength = static_cast<std::size_t>(noteSeconds * sampleRate);

    for (std::size_t note = 0; note * noteLength < length; ++note)
    {
        const double f = notesHz[note % notesHz.size()];
        // Each string rings on under the next ones for up to three notes.
        for (std::size_t i = note * noteLength; i < length && i < (note + 3) * noteLength; ++i)
        {
            const double t = static_cast<double>(i - note * noteLength) / sampleRate;
            double s = 0.0;
            for (int k = 1; k <= harmonics; ++k)
                s += std::sin(twoPi * f * k * t) * std::exp(-t * (1.5 + 1.2 * k)) / k;
            phrase[i] += static_cast<float>(0.12 * s);
        }
    }

    std::uint32_t noise = 12345u;
    for (auto& x : phrase)
    {
        noise = noise * 1664525u + 1013904223u;
        x += 3.0e-4f * (static_cast<float>(noise >> 8) / 16777216.0f - 0.5f); // about -76 dBFS RMS
    }
}

void GuitarSignal::fill(float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = right[i] = phrase[position];
        if (++position == phrase.size())
            position = 0;
    }
}
} // namespace veltrane::bench
