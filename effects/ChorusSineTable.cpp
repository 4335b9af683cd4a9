#include "effects/ChorusSineTable.h"

#include <cmath>

namespace veltrane::fx
{
namespace
{
struct SineTable
{
    float values[kChorusSineTableSize];

    SineTable()
    {
        // The step is the float nearest to 2 pi / 65536.
        for (std::int32_t i = 0; i < kChorusSineTableSize; ++i)
            values[i] = std::sin(static_cast<float>(i) * 9.58738e-5f);
    }
};
} // namespace

const float* chorusSineTable()
{
    // A function-local static is initialised once, under the runtime's own guard, before any caller returns.
    static const SineTable table;
    return table.values;
}
} // namespace veltrane::fx
