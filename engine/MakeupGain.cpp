#include "engine/MakeupGain.h"

#include <JuceHeader.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace veltrane
{
namespace
{
// Index = amp model; models above the table get none.
constexpr std::array<float, 6> makeupTableDb {27.0f, 0.0f, 11.0f, 0.0f, 1.0f, 17.0f};
} // namespace

float makeupGainDb(std::uint8_t ampModel, float overrideDb) noexcept
{
    if (!std::isnan(overrideDb))
        return overrideDb;
    return ampModel < makeupTableDb.size() ? makeupTableDb[ampModel] : 0.0f;
}

float parseMakeupOverride(const char* text)
{
    if (text == nullptr)
        return std::numeric_limits<float>::quiet_NaN();
    // The framework's reader ignores the C locale, so "1.5" means the same under every host.
    return juce::String::fromUTF8(text).getFloatValue();
}

float makeupGainOverrideDb()
{
    static const float overrideDb = parseMakeupOverride(std::getenv("VELTRANE_MAKEUP_DB"));
    return overrideDb;
}
} // namespace veltrane
