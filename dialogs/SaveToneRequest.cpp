/*
 * Builds the JSON body that saves the current settings as a tone. Title and description go in
 * exactly as given, so they have to pass through cleanUserText first.
 */
#include "dialogs/SaveToneRequest.h"

#include "engine/ToneDocument.h"
#include "service/api/ServiceAddress.h"

namespace veltrane::ui
{
namespace
{
// C0, DEL and C1: the characters Unicode files as controls.
bool isControl(juce::juce_wchar c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }
} // namespace

juce::String cleanUserText(const juce::String& text)
{
    juce::String kept;
    kept.preallocateBytes(text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Carriage return counts as a control here, so a pasted "A\r\nB" keeps just its line feed.
        if (c == '\t' || c == '\n' || !isControl(c))
            kept += juce::String::charToString(c);
    }
    // Trimming comes last so that spaces next to a dropped control go too; text made of controls
    // alone ends up empty.
    return kept.trim();
}

juce::var buildSaveToneRequest(juce::AudioProcessorValueTreeState& parameters, const juce::String& title,
                               const juce::String& description, bool isPublic, const juce::String& sourcePresetId,
                               juce::int64 nowMs)
{
    return jsonObject({
        { "title", title },
        { "description", description.isEmpty() ? juce::var() : juce::var(description) },
        { "visibility", isPublic ? "public" : "private" },
        { "preset", buildPresetDocument(parameters, title, description, sourcePresetId, nowMs) },
    });
}
} // namespace veltrane::ui
