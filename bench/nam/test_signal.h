#pragma once

// The deterministic test signal the reference outputs were made with (nam-models/reference/README.txt):
// sweep, white noise, rising 110 Hz sine and decaying plucks, amplitude 0.5.

#include <cmath>
#include <cstdint>
#include <vector>

namespace nam_bench {

inline std::vector<double> testSignal(double rate, double seconds)
{
    const double A = 0.5;
    const double pi = 3.14159265358979323846;
    const std::size_t N = static_cast<std::size_t>(rate * seconds);
    std::vector<double> x(N, 0.0);
    std::uint64_t s = 0x9E3779B97F4A7C15ULL;
    const auto noise = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(s >> 11) / 9007199254740992.0 * 2.0 - 1.0;
    };
    const std::size_t a = N * 4 / 10, b = N * 6 / 10, c = N * 8 / 10;
    const double sweepT = static_cast<double>(a) / rate;
    const double k = std::log(20000.0 / 20.0);
    for (std::size_t i = 0; i < N; ++i) {
        const double t = static_cast<double>(i) / rate;
        if (i < a) {
            x[i] = A * std::sin(2 * pi * 20.0 * sweepT / k * (std::exp(t / sweepT * k) - 1.0));
        } else if (i < b) {
            x[i] = A / 2 * noise();
        } else if (i < c) {
            const double u = static_cast<double>(i - b) / static_cast<double>(c - b);
            x[i] = A * (0.25 + 0.75 * u) * std::sin(2 * pi * 110.0 * t);
        } else {
            const double tp = std::fmod(static_cast<double>(i - c) / rate, 0.25);
            x[i] = A * std::exp(-12.0 * tp) * (std::sin(2 * pi * 82.41 * tp) + 0.3 * noise());
        }
    }
    return x;
}

} // namespace nam_bench
