#include "nam/detail/kernels.h"

namespace nam::detail {

namespace generic {
const Kernels& table();
}
#if defined(NAM_HAVE_AVX2_KERNELS)
namespace avx2 {
const Kernels& table();
}
#endif

const Kernels& genericKernels() { return generic::table(); }

const Kernels* avx2Kernels()
{
#if defined(NAM_HAVE_AVX2_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return &avx2::table();
#endif
    return nullptr;
}

const Kernels& kernels()
{
    static const Kernels* const chosen = [] {
        const Kernels* fast = avx2Kernels();
        return fast != nullptr ? fast : &genericKernels();
    }();
    return *chosen;
}

} // namespace nam::detail
