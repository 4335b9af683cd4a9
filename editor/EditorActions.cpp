// The editor content's handlers for its children's buttons and links: what each one opens or changes.
#include "editor/VeltraneEditorContent.h"

#include "engine/VeltraneAudioProcessor.h"

namespace veltrane
{
void VeltraneEditorContent::showPresetFile(const juce::File&) { header.setPresetName({}); }

void VeltraneEditorContent::setInputMuted(bool shouldBeMuted) { processor.inputMute.muted.store(shouldBeMuted); }

bool VeltraneEditorContent::isInputMuted() const { return processor.inputMute.muted.load(); }

void VeltraneEditorContent::onToneSaved(const juce::String& toneName) { header.setPresetName(toneName); }
} // namespace veltrane
