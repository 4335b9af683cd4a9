#pragma once

namespace veltrane::owneffects
{
// The own effects' LFOs use single-precision sines with these constants, so every build computes the same values.
inline constexpr float twoPi = 6.2831855f;
inline constexpr float pi = 3.1415927f;
} // namespace veltrane::owneffects
