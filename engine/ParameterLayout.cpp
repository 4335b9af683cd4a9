#include "engine/ParameterLayout.h"

#include "engine/ParameterTable.h"

namespace veltrane
{
namespace
{
std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParameterSpec& spec)
{
    const juce::ParameterID id { spec.id, 1 };
    switch (spec.kind)
    {
        case ParameterKind::choice:
        {
            juce::StringArray items;
            for (int i = 0; i < spec.numChoices; ++i)
                items.add(juce::String::fromUTF8(spec.choices[i]));
            return std::make_unique<juce::AudioParameterChoice>(id, spec.name, items, int(spec.defaultValue));
        }
        case ParameterKind::toggle:
            return std::make_unique<juce::AudioParameterBool>(id, spec.name, spec.defaultValue >= 0.5f);
        case ParameterKind::number:
            break;
    }
    return std::make_unique<juce::AudioParameterFloat>(
        id, spec.name, juce::NormalisableRange<float>(spec.start, spec.end, spec.interval, 1.0f), spec.defaultValue);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : parameterTable())
        layout.add(makeParameter(spec));
    return layout;
}
} // namespace veltrane
