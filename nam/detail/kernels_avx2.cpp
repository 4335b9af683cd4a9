// Compiled with -mavx2 -mfma (see nam/CMakeLists.txt); only called after a CPU check.
#include "nam/detail/kernels.h"

#include <immintrin.h>

#define NAM_KERNEL_AVX2 1
namespace nam::detail::avx2 {
#include "nam/detail/kernels_impl.h"
} // namespace nam::detail::avx2
