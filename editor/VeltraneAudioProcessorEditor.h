#pragma once

#include "editor/VeltraneEditorContent.h"
#include "editor/VeltraneLookAndFeel.h"
#include "service/auth/PresetFeedback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace veltrane
{
class VeltraneAudioProcessor;

// A thin resizable frame: it owns the look-and-feel and the root content, keeps the window at the fixed aspect
// between its limits, and scales the content uniformly from the width. The preset poller reaches it as the
// processor's active editor to show what became of a preset from the web.
class VeltraneAudioProcessorEditor : public juce::AudioProcessorEditor, public auth::PresetFeedback
{
public:
    explicit VeltraneAudioProcessorEditor(VeltraneAudioProcessor& owner);
    ~VeltraneAudioProcessorEditor() override;

    void resized() override;

    VeltraneEditorContent* getContent() const noexcept { return content.get(); }

    // A toast on the content, and the header's preset name.
    void showPresetToast(const juce::String& title, const juce::String& message, ToastKind kind) override;
    void showPresetName(const juce::String& name) override;

    VeltraneAudioProcessor& processor;

private:
    VeltraneLookAndFeel lookAndFeel;
    std::unique_ptr<VeltraneEditorContent> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VeltraneAudioProcessorEditor)
};
} // namespace veltrane
