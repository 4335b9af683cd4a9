#include "editor/WebPresetFeedback.h"

#include "editor/GenerateToast.h"
#include "editor/VeltraneAudioProcessorEditor.h"

namespace veltrane
{
void showWebPresetResult(juce::AudioProcessor& processor, bool applied, const juce::String& displayName)
{
    // The framework's query takes its own active-editor lock; the editor itself is only ever deleted on this thread.
    auto* editor = dynamic_cast<VeltraneAudioProcessorEditor*>(processor.getActiveEditor());
    auto* content = editor != nullptr ? editor->getContent() : nullptr;
    if (content == nullptr)
        return;
    if (!applied)
    {
        ui::GenerateToast::show(*content, "Load failed", "A preset arrived from the web but failed to apply.",
                                ui::GenerateToast::red);
        return;
    }
    ui::GenerateToast::show(*content, "Loaded from web", displayName, ui::GenerateToast::amber);
    content->header.setPresetName(displayName);
}
} // namespace veltrane
