/*
 * Gathers the live parameter values into one JSON tree, the counterpart of applyPresetDocument.
 * The key tables drive both the amp and the effect members, so a row added there is written
 * without new code here. Each helper returns a juce::var that owns its object, and
 * buildPresetDocument hangs these under the root. Amp controls are stored as normalised values,
 * pedal values in their parameters' own ranges.
 */
#include "engine/IsoTimestamp.h"
#include "engine/ToneDocument.h"
#include "engine/ToneKeyTables.h"
#include "engine/ToneValues.h"

#include <cmath>

namespace veltrane
{
namespace
{
// An empty JSON object, and the object to fill it through.
juce::var newObject(juce::DynamicObject*& fill)
{
    // The var holds the reference that keeps the object alive; the raw pointer handed out through
    // fill owns nothing and is good only while some var still refers to the object.
    juce::var object { new juce::DynamicObject() };
    fill = object.getDynamicObject();
    return object;
}

const char* modelIdOf(juce::AudioProcessorValueTreeState& parameters)
{
    auto* model = parameters.getParameter(param::ampModel);
    if (model == nullptr)
        return ampModelIds[0];
    // The choice is stored as index / 5; rounding (halves to even) undoes the division.
    const float index = std::nearbyint(model->getValue() * float(ampModelIds.size() - 1));
    // Negated so that NaN fails as well, and tested before the conversion to an index. A stored
    // 0.4 gives 0.4 * 5 = 2, the third id.
    if (!(index >= 0.0f && index < float(ampModelIds.size())))
        return ampModelIds[0];
    return ampModelIds[std::size_t(index)];
}

juce::var ampObject(juce::AudioProcessorValueTreeState& parameters)
{
    juce::DynamicObject* amp = nullptr;
    juce::var ampVar = newObject(amp);
    amp->setProperty("model", modelIdOf(parameters));
    for (const auto& control : ampKeyTable)
    {
        auto* parameter = parameters.getParameter(control.paramId);
        // A missing parameter is written as 0.5, the same centre the reader gives an absent
        // control.
        amp->setProperty(control.key, parameter != nullptr ? tone::roundToSixDecimals(parameter->getValue()) : 0.5);
    }
    return ampVar;
}

juce::var effectObject(juce::AudioProcessorValueTreeState& parameters, const EffectKeyRow& row)
{
    juce::DynamicObject* effect = nullptr;
    juce::var effectVar = newObject(effect);
    auto* onOff = parameters.getParameter(row.switchId);
    // Exactly 0.5 counts as off, and so does a missing switch.
    effect->setProperty("on", onOff != nullptr && onOff->getValue() > 0.5f);
    for (const auto& slot : row.values)
    {
        if (slot.key == nullptr)
            break;
        double value = 0.0;
        // Converted out of the normalised form because the reader clamps to the parameter's real
        // range and normalises again.
        if (auto* parameter = parameters.getParameter(slot.paramId))
            value = tone::roundToSixDecimals(
                tone::realFromNormalised(parameter->getNormalisableRange(), parameter->getValue()));
        effect->setProperty(slot.key, value);
    }
    return effectVar;
}

juce::var metadataObject(const juce::String& title, const juce::String& description,
                         const juce::String& sourcePresetId, juce::int64 nowMs)
{
    juce::DynamicObject* metadata = nullptr;
    juce::var metadataVar = newObject(metadata);
    // A new random id on every build, so saving the same settings twice gives two different
    // documents.
    metadata->setProperty("tone_id", juce::Uuid().toDashedString());
    metadata->setProperty("created_at", formatLocalTimestamp(nowMs));
    metadata->setProperty("headline", title);
    metadata->setProperty("explanation", description);
    // A void var keeps the member present, as JSON null.
    metadata->setProperty("limitations", juce::var());
    metadata->setProperty("origin", "plugin_save");
    metadata->setProperty("app_version", VELTRANE_VERSION_STRING);
    if (sourcePresetId.isNotEmpty())
        metadata->setProperty("source_preset_id", sourcePresetId);
    return metadataVar;
}
} // namespace

juce::var buildPresetDocument(juce::AudioProcessorValueTreeState& parameters, const juce::String& title,
                              const juce::String& description, const juce::String& sourcePresetId, juce::int64 nowMs)
{
    juce::DynamicObject* effects = nullptr;
    juce::var effectsVar = newObject(effects);
    for (const auto& row : effectKeyTable)
        effects->setProperty(row.key, effectObject(parameters, row));

    juce::DynamicObject* document = nullptr;
    juce::var documentVar = newObject(document);
    document->setProperty("schema_version", toneDocumentSchemaVersion);
    document->setProperty("metadata", metadataObject(title, description, sourcePresetId, nowMs));
    document->setProperty("amp", ampObject(parameters));
    // Copying the var shares the object by reference, so the filled tree is not duplicated.
    document->setProperty("effects", effectsVar);
    return documentVar;
}
} // namespace veltrane
