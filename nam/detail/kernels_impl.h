// Kernel bodies, included once per instruction-set variant inside that variant's namespace (see kernels.h).
// The including file defines NAM_KERNEL_AVX2 (0 or 1) and includes the intrinsics header first.
// Everything here has internal linkage and uses no library templates, so nothing compiled for AVX2 can be merged
// into code that runs on other CPUs.

namespace {

#include "nam/detail/kernels_vector.h"
#include "nam/detail/kernels_linear.h"
#include "nam/detail/kernels_transcendental.h"
#include "nam/detail/kernels_lstm.h"

} // namespace

const Kernels& table()
{
    static const Kernels k = {dense, denseTail, denseColumns, addBias, add, multiply, film, blend, scale, tanhKernel, tanhShortChain, sigmoid, silu, fastTanh, lstm};
    return k;
}
