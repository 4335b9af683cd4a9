#pragma once

#include "editor/VeltraneEditorContent.h"
#include "editor/VeltraneLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace veltrane
{
class VeltraneAudioProcessor;

// A thin resizable frame: it owns the look-and-feel and the root content, keeps the window at the fixed aspect
// between its limits, and scales the content uniformly from the width.
class VeltraneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VeltraneAudioProcessorEditor(VeltraneAudioProcessor& owner);
    ~VeltraneAudioProcessorEditor() override;

    void resized() override;

    VeltraneEditorContent* getContent() const noexcept { return content.get(); }

    VeltraneAudioProcessor& processor;

private:
    VeltraneLookAndFeel lookAndFeel;
    std::unique_ptr<VeltraneEditorContent> content;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VeltraneAudioProcessorEditor)
};
} // namespace veltrane
