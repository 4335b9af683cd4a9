#pragma once

#include "engine/EngineSettings.h"

#include <array>
#include <cstddef>

namespace veltrane
{
// Which parameter fills which field of EffectSettings: one row per field, in record order.
struct EffectSettingRow
{
    const char* parameterId;
    bool isSwitch;
    float& (*number)(EffectSettings&);
    bool& (*toggle)(EffectSettings&);
};

inline constexpr std::size_t effectSettingCount = 60;
const std::array<EffectSettingRow, effectSettingCount>& effectSettingRows();

// The amplifier controls, in AmpSettings order after amp_model.
struct AmpSettingRow
{
    const char* parameterId;
    float AmpSettings::*field;
};
const std::array<AmpSettingRow, 6>& ampSettingRows();
} // namespace veltrane
