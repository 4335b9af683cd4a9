#include "engine/ParameterReaders.h"

#include "engine/ParameterTable.h"

namespace veltrane
{
ParameterReaders::ParameterReaders(juce::AudioProcessorValueTreeState& tree)
    : ampModel(tree.getParameter(param::ampModel)),
      gateOn(tree.getRawParameterValue(param::noiseGateOn)),
      inputSource(dynamic_cast<juce::AudioParameterChoice*>(tree.getParameter(param::inputSource)))
{
    for (std::size_t i = 0; i < amp.size(); ++i)
        amp[i] = tree.getParameter(ampSettingRows()[i].parameterId);
    for (std::size_t i = 0; i < effects.size(); ++i)
        effects[i] = tree.getRawParameterValue(effectSettingRows()[i].parameterId);
    for (std::size_t i = 0; i < gate.size(); ++i)
        gate[i] = tree.getRawParameterValue(noiseGateControlIds[i]);
}

float plainValueOr(const std::atomic<float>* value, const char* id)
{
    if (value != nullptr)
        return value->load();
    const auto* entry = findParameterSpec(id);
    return entry != nullptr ? entry->defaultValue : 0.0f;
}
} // namespace veltrane
