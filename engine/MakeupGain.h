#pragma once

#include <cstdint>

namespace veltrane
{
// Level after the amp model, so that the six captures sit at a similar loudness: the per-model table, or the
// override when it is a number (not NaN).
float makeupGainDb(std::uint8_t ampModel, float overrideDb) noexcept;

// The value of VELTRANE_MAKEUP_DB as the override: NaN when unset, otherwise the text read as a decimal number,
// where text that is not a number reads as 0.
float parseMakeupOverride(const char* text);

// The override of this process: read from the environment once, by the first caller, and never again.
float makeupGainOverrideDb();
} // namespace veltrane
