// Once per block: every sound parameter is read and handed to the engine and the gate as plain records.
#include "engine/EngineSettingsMap.h"
#include "engine/VeltraneAudioProcessor.h"

#include <cmath>

namespace veltrane
{
void VeltraneAudioProcessor::syncParametersToEngine()
{
    AmpSettings amp;
    if (readers.ampModel != nullptr)
        amp.ampModel = static_cast<std::uint8_t>(std::lround(readers.ampModel->getValue() * 5.0f));
    for (std::size_t i = 0; i < ampSettingRows().size(); ++i)
        amp.*ampSettingRows()[i].field = readers.amp[i] != nullptr ? readers.amp[i]->getValue() : 0.5f;

    EffectSettings effects;
    for (std::size_t i = 0; i < effectSettingRows().size(); ++i)
    {
        const auto& row = effectSettingRows()[i];
        const float value = plainValueOr(readers.effects[i], row.parameterId);
        if (row.isSwitch)
            row.toggle(effects) = value >= 0.5f;
        else
            row.number(effects) = value;
    }

    toneEngine->setAmpSettings(amp);
    toneEngine->setEffectSettings(effects);

    std::array<float, noiseGateControlIds.size()> gate {};
    for (std::size_t i = 0; i < gate.size(); ++i)
        gate[i] = plainValueOr(readers.gate[i], noiseGateControlIds[i]);
    noiseGate.setControls(gate[0], gate[1], gate[2], gate[3]);
}
} // namespace veltrane
