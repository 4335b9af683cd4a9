#include "editor/VeltraneAudioProcessorEditor.h"

#include "editor/EditorSizing.h"
#include "editor/GenerateToast.h"
#include "engine/VeltraneAudioProcessor.h"

namespace veltrane
{
VeltraneAudioProcessorEditor::VeltraneAudioProcessorEditor(VeltraneAudioProcessor& owner)
    : juce::AudioProcessorEditor(owner), processor(owner)
{
    setLookAndFeel(&lookAndFeel);
    content = std::make_unique<VeltraneEditorContent>(owner);
    addAndMakeVisible(*content);
    // The content's widgets were built before it had a parent, so the ones that make parts of themselves through the
    // look-and-feel (a slider's value box, a combo box's text) made them with the framework default; joining the
    // editor sends no change of look-and-feel by itself.
    content->sendLookAndFeelChange();

    setResizable(true, true);
    setResizeLimits(editorsize::minWidth, editorsize::minHeight, editorsize::maxWidth, editorsize::maxHeight);
    if (auto* sizeRule = getConstrainer())
        sizeRule->setFixedAspectRatio(editorsize::aspectRatio);

    const auto size = editorsize::initialSize(editorsize::mainDisplayUserArea());
    setSize(size.x, size.y);
}

VeltraneAudioProcessorEditor::~VeltraneAudioProcessorEditor()
{
    // The content goes before the look-and-feel it draws with.
    setLookAndFeel(nullptr);
    content.reset();
}

void VeltraneAudioProcessorEditor::resized()
{
    if (content == nullptr)
        return;
    content->setBounds(0, 0, editorsize::designWidth, editorsize::designHeight);
    content->setTransform(juce::AffineTransform::scale(editorsize::contentScale(getWidth())));
}

void VeltraneAudioProcessorEditor::showPresetToast(const juce::String& title, const juce::String& message,
                                                   ToastKind kind)
{
    if (content != nullptr)
        ui::GenerateToast::show(*content, title, message, (int) kind);
}

void VeltraneAudioProcessorEditor::showPresetName(const juce::String& name)
{
    if (content != nullptr)
        content->header.setPresetName(name);
}
} // namespace veltrane
