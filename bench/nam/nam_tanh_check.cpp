// nam_tanh_check [--threads N]: compares the tanh kernels (baseline and AVX2, each by its plain and its short-chain
// path) with the C library's tanhf on all 2^32 float inputs and prints the number of differing results (0 expected).
// Takes a minute or two with 4 threads.

#include "nam/detail/kernels.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Unary = void (*)(float*, int);

// Inputs [first, last) in chunks; returns the mismatches and prints the first few.
unsigned long long check(const char* name, Unary f, std::uint64_t first, std::uint64_t last)
{
    constexpr std::size_t kChunk = 1 << 16;
    std::vector<float> x(kChunk), y;
    unsigned long long mismatches = 0;
    for (std::uint64_t base = first; base < last; base += kChunk) {
        for (std::size_t i = 0; i < kChunk; ++i) {
            const std::uint32_t u = static_cast<std::uint32_t>(base + i);
            std::memcpy(&x[i], &u, sizeof u);
        }
        y = x;
        // An odd length also exercises the partial last vector; the three left out are the next chunk's first.
        f(y.data(), static_cast<int>(kChunk) - 3);
        for (std::size_t i = 0; i + 3 < kChunk; ++i) {
            const float ref = std::tanh(x[i]);
            if (std::isnan(ref) ? !std::isnan(y[i]) : std::memcmp(&ref, &y[i], sizeof ref) != 0) {
                if (mismatches < 5)
                    std::printf("%s: tanh(%a) = %a, C library %a\n", name, x[i], y[i], ref);
                ++mismatches;
            }
        }
        // The three left out above, one at a time.
        for (std::size_t i = kChunk - 3; i < kChunk; ++i) {
            float v = x[i];
            f(&v, 1);
            const float ref = std::tanh(x[i]);
            if (std::isnan(ref) ? !std::isnan(v) : std::memcmp(&ref, &v, sizeof ref) != 0)
                ++mismatches;
        }
    }
    return mismatches;
}

} // namespace

int main(int argc, char** argv)
{
    int threads = 4;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--threads")
            threads = std::max(1, std::atoi(argv[i + 1]));

    const nam::detail::Kernels* variants[2] = {&nam::detail::genericKernels(), nam::detail::avx2Kernels()};
    const char* names[2] = {"baseline", "avx2"};
    int failures = 0;
    for (int v = 0; v < 2; ++v) {
        if (variants[v] == nullptr) {
            std::printf("%s: not available on this CPU\n", names[v]);
            continue;
        }
        const std::pair<const char*, Unary> paths[2] = {{"tanh", variants[v]->tanh},
                                                        {"short-chain tanh", variants[v]->tanhShortChain}};
        for (const auto& [pathName, f] : paths) {
            const std::string label = std::string(names[v]) + " " + pathName;
            std::atomic<unsigned long long> mismatches{0};
            std::vector<std::thread> pool;
            const std::uint64_t share = (1ULL << 32) / static_cast<std::uint64_t>(threads) / (1 << 16) * (1 << 16);
            for (int t = 0; t < threads; ++t) {
                const std::uint64_t first = share * static_cast<std::uint64_t>(t);
                const std::uint64_t last = t + 1 == threads ? (1ULL << 32) : first + share;
                pool.emplace_back([&, first, last] { mismatches += check(label.c_str(), f, first, last); });
            }
            for (auto& th : pool)
                th.join();
            std::printf("%s: %llu of 2^32 inputs differ\n", label.c_str(), mismatches.load());
            failures += mismatches != 0;
        }
    }
    return failures == 0 ? 0 : 1;
}
