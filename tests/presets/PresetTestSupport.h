#pragma once

#include "engine/VeltraneAudioProcessor.h"

#include <juce_core/juce_core.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace veltrane::testing
{
inline juce::var parseJson(const char* text)
{
    juce::var parsed;
    const auto result = juce::JSON::parse(juce::String::fromUTF8(text), parsed);
    jassert(result.wasOk());
    juce::ignoreUnused(result);
    return parsed;
}

// The property names of a JSON object, in their stored order.
inline juce::StringArray keysOf(const juce::var& object)
{
    juce::StringArray keys;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            keys.add(property.name.toString());
    return keys;
}

inline void setNormalised(VeltraneAudioProcessor& processor, const char* id, float normalised)
{
    processor.parameters.getParameter(id)->setValueNotifyingHost(normalised);
}

inline void setReal(VeltraneAudioProcessor& processor, const char* id, float real)
{
    auto* parameter = processor.parameters.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(real));
}

inline float realOf(VeltraneAudioProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter(id);
    return parameter->convertFrom0to1(parameter->getValue());
}

// The processor's parameters in host order; every one of them is ranged.
inline std::vector<juce::RangedAudioParameter*> rangedParameters(juce::AudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> ranged;
    for (auto* parameter : processor.getParameters())
        ranged.push_back(static_cast<juce::RangedAudioParameter*>(parameter));
    return ranged;
}

// Every parameter's normalised value, by id.
inline std::map<std::string, float> snapshot(VeltraneAudioProcessor& processor)
{
    std::map<std::string, float> values;
    for (auto* parameter : rangedParameters(processor))
        values[parameter->getParameterID().toStdString()] = parameter->getValue();
    return values;
}
// The parameters that told the host about a change, by id.
struct HostNotices : juce::AudioProcessorListener
{
    explicit HostNotices(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostNotices() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        ids.insert(rangedParameters(processor)[std::size_t(index)]->getParameterID().toStdString());
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::set<std::string> ids;
};
} // namespace veltrane::testing
