#pragma once

// The chorus LFO's one-cycle sine table, shared by every chorus of the process. It is filled exactly once, on the
// first call from any thread (the other callers wait for it), and never written again.

#include <cstdint>

namespace veltrane::fx
{
constexpr std::int32_t kChorusSineTableSize = 65536;

const float* chorusSineTable();
} // namespace veltrane::fx
