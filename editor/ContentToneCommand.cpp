// The standalone program's Save Tone command on the editor content: created with the content, its key listener
// kept on whichever component is the content's top-level one, and taken off again before the content goes.
#include "editor/VeltraneEditorContent.h"

namespace veltrane
{
void VeltraneEditorContent::createToneCommands()
{
    const juce::Component::SafePointer<VeltraneEditorContent> self(this);
    toneCommands = std::make_unique<ToneCommands>();
    toneCommands->saveAction = [self] { saveToneCommand(self); };
}

void VeltraneEditorContent::saveToneCommand(const juce::Component::SafePointer<VeltraneEditorContent>& content)
{
    if (auto* c = content.getComponent())
        c->openSaveToneModal();
}

void VeltraneEditorContent::parentHierarchyChanged()
{
    if (toneCommands == nullptr)
        return;
    auto* top = getTopLevelComponent();
    if (keyListenerHost != nullptr && keyListenerHost.getComponent() == top)
        return;
    auto& listener = toneCommands->keyListener();
    if (keyListenerHost != nullptr)
        keyListenerHost->removeKeyListener(&listener);
    keyListenerHost = top;
    // Adding is a no-op for a listener already there.
    top->addKeyListener(&listener);
}

void VeltraneEditorContent::detachToneCommands()
{
    if (keyListenerHost != nullptr && toneCommands != nullptr)
        keyListenerHost->removeKeyListener(&toneCommands->keyListener());
    keyListenerHost = nullptr;
}
} // namespace veltrane
