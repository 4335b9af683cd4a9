// nam_tanh_check: compares the tanh kernels (baseline and AVX2) with the C library's tanhf on all 2^32 float
// inputs and prints the number of differing results (0 expected). Takes a couple of minutes.

#include "nam/detail/kernels.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main()
{
    const nam::detail::Kernels* variants[2] = {&nam::detail::genericKernels(), nam::detail::avx2Kernels()};
    const char* names[2] = {"baseline", "avx2"};
    int failures = 0;
    std::vector<float> x(1 << 16), y;
    for (int v = 0; v < 2; ++v) {
        if (variants[v] == nullptr) {
            std::printf("%s: not available on this CPU\n", names[v]);
            continue;
        }
        unsigned long long mismatches = 0;
        for (std::uint64_t base = 0; base <= 0xffffffffULL; base += x.size()) {
            for (std::size_t i = 0; i < x.size(); ++i) {
                const std::uint32_t u = static_cast<std::uint32_t>(base + i);
                std::memcpy(&x[i], &u, sizeof u);
            }
            y = x;
            // An odd length also exercises the partial last vector.
            variants[v]->tanh(y.data(), static_cast<int>(y.size()) - 3);
            for (std::size_t i = 0; i + 3 < x.size(); ++i) {
                const float ref = std::tanh(x[i]);
                if (std::isnan(ref) ? !std::isnan(y[i]) : std::memcmp(&ref, &y[i], sizeof ref) != 0) {
                    if (mismatches < 5)
                        std::printf("%s: tanh(%a) = %a, C library %a\n", names[v], x[i], y[i], ref);
                    ++mismatches;
                }
            }
        }
        std::printf("%s: %llu of 2^32 inputs differ\n", names[v], mismatches);
        failures += mismatches != 0;
    }
    return failures == 0 ? 0 : 1;
}
