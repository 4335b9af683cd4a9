// Once per block: every sound parameter is read by id and handed to the engine and the gate as plain records.
#include "engine/EngineSettingsMap.h"
#include "engine/ParameterIds.h"
#include "engine/ParameterTable.h"
#include "engine/VeltraneAudioProcessor.h"

#include <cmath>

namespace veltrane
{
namespace
{
float plainValue(juce::AudioProcessorValueTreeState& tree, const char* id)
{
    if (const auto* value = tree.getRawParameterValue(id))
        return value->load();
    // A parameter the tree lacks reads as its default.
    const auto* entry = findParameterSpec(id);
    return entry != nullptr ? entry->defaultValue : 0.0f;
}
} // namespace

void VeltraneAudioProcessor::syncParametersToEngine()
{
    AmpSettings amp;
    if (auto* model = parameters.getParameter(param::ampModel))
        amp.ampModel = static_cast<std::uint8_t>(std::lround(model->getValue() * 5.0f));
    for (const auto& row : ampSettingRows())
    {
        const auto* p = parameters.getParameter(row.parameterId);
        amp.*row.field = p != nullptr ? p->getValue() : 0.5f;
    }

    EffectSettings effects;
    for (const auto& row : effectSettingRows())
    {
        const float value = plainValue(parameters, row.parameterId);
        if (row.isSwitch)
            row.toggle(effects) = value >= 0.5f;
        else
            row.number(effects) = value;
    }

    toneEngine->setAmpSettings(amp);
    toneEngine->setEffectSettings(effects);

    noiseGate.setControls(plainValue(parameters, param::noiseGateThreshold), plainValue(parameters, param::noiseGateRatio),
                          plainValue(parameters, param::noiseGateAttack), plainValue(parameters, param::noiseGateRelease));
}
} // namespace veltrane
