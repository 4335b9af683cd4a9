#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace veltrane
{
// What an open editor shows for a preset delivered from the web: a toast, and on success the preset's name in the
// header. The preset poller knows no component, so whoever wires it (the processor) hands it a callback that lands
// here. Nothing is shown, nor kept for later, while no Veltrane editor is open. Message thread only.
void showWebPresetResult(juce::AudioProcessor& processor, bool applied, const juce::String& displayName);
} // namespace veltrane
