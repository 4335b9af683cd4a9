#include "nam/detail/kernels.h"

#include <emmintrin.h>

#define NAM_KERNEL_AVX2 0
namespace nam::detail::generic {
#include "nam/detail/kernels_impl.h"
} // namespace nam::detail::generic
