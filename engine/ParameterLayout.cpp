#include "engine/ParameterLayout.h"

#include "engine/ParameterTable.h"

namespace veltrane
{
namespace
{
std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParameterSpec& entry)
{
    const juce::ParameterID id { entry.id, 1 };
    switch (entry.kind)
    {
        case ParameterKind::choice:
        {
            juce::StringArray items;
            for (int i = 0; i < entry.numChoices; ++i)
                items.add(juce::String::fromUTF8(entry.choices[i]));
            return std::make_unique<juce::AudioParameterChoice>(id, entry.name, items, int(entry.defaultValue));
        }
        case ParameterKind::toggle:
            return std::make_unique<juce::AudioParameterBool>(id, entry.name, entry.defaultValue >= 0.5f);
        case ParameterKind::number:
            break;
    }
    return std::make_unique<juce::AudioParameterFloat>(
        id, entry.name, juce::NormalisableRange<float>(entry.start, entry.end, entry.interval, 1.0f), entry.defaultValue);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& entry : parameterTable())
        layout.add(makeParameter(entry));
    return layout;
}
} // namespace veltrane
