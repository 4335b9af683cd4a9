#include "engine/ToneDocument.h"
#include "engine/ToneKeyTables.h"
#include "engine/ToneValues.h"

#include <limits>

namespace veltrane
{
namespace
{
// Writes go through the host so that it, and its undo, see the change. No gestures: the writes are not the user's.
void setNormalised(juce::AudioProcessorValueTreeState& parameters, const char* id, float normalised)
{
    if (auto* parameter = parameters.getParameter(id))
        parameter->setValueNotifyingHost(normalised);
}

bool isSchemaOne(const juce::var& document)
{
    if (!document.isObject())
        return false;
    const auto& version = document.getProperty("schema_version", juce::var());
    if (!tone::isFiniteNumber(version))
        return false;
    // Read as an integer (1.0 counts); a double out of int range must not reach the conversion.
    const double asDouble = double(version);
    if (!(asDouble > double(std::numeric_limits<int>::min()) && asDouble < double(std::numeric_limits<int>::max())))
        return false;
    return int(asDouble) == toneDocumentSchemaVersion;
}

void applyAmp(juce::AudioProcessorValueTreeState& parameters, const juce::DynamicObject& amp)
{
    const auto& model = amp.getProperty("model");
    if (model.isVoid() || model.isString())
    {
        const int index = model.isString() ? ampModelIndexForId(model.toString()) : 0;
        setNormalised(parameters, param::ampModel, float(index) / float(ampModelIds.size() - 1));
    }

    for (const auto& control : ampKeyTable)
    {
        const auto& value = amp.getProperty(control.key);
        if (value.isVoid())
            setNormalised(parameters, control.paramId, 0.5f); // an absent control is centred, not kept
        else if (tone::isFiniteNumber(value))
            setNormalised(parameters, control.paramId, float(juce::jlimit(0.0, 1.0, double(value))));
    }
}

void applyEffect(juce::AudioProcessorValueTreeState& parameters, const EffectKeyRow& row,
                 const juce::DynamicObject& effect)
{
    const auto& on = effect.getProperty("on");
    if (on.isVoid() || on.isBool())
        setNormalised(parameters, row.switchId, bool(on) ? 1.0f : 0.0f);

    for (const auto& slot : row.values)
    {
        if (slot.key == nullptr)
            break;
        const auto& value = effect.getProperty(slot.key);
        if (!tone::isFiniteNumber(value))
            continue;
        if (auto* parameter = parameters.getParameter(slot.paramId))
        {
            // Clamped while still a double, so a huge number never meets the float conversion.
            const auto& range = parameter->getNormalisableRange();
            const double real = juce::jlimit(double(range.start), double(range.end), double(value));
            parameter->setValueNotifyingHost(tone::normalisedFromReal(range, float(real)));
        }
    }
}
} // namespace

bool applyPresetDocument(juce::AudioProcessorValueTreeState& parameters, const juce::var& document)
{
    if (!isSchemaOne(document))
        return false;

    if (auto* amp = document.getProperty("amp", juce::var()).getDynamicObject())
        applyAmp(parameters, *amp);

    if (auto* effects = document.getProperty("effects", juce::var()).getDynamicObject())
        for (const auto& row : effectKeyTable)
            if (auto* effect = effects->getProperty(row.key).getDynamicObject())
                applyEffect(parameters, row, *effect);
    return true;
}
} // namespace veltrane
