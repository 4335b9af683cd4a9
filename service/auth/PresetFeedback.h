#pragma once

#include <juce_core/juce_core.h>

namespace veltrane::auth
{
// What the preset poller tells an open editor about a preset from the web. The editor implements it; the poller
// finds it through the processor's active editor, so the service layer never knows a component.
class PresetFeedback
{
public:
    enum class ToastKind
    {
        amber = 0,
        red = 1
    };

    virtual ~PresetFeedback() = default;

    // A toast on the editor's content, with the poller's own title and message.
    virtual void showPresetToast(const juce::String& title, const juce::String& message, ToastKind kind) = 0;

    // The header's preset name.
    virtual void showPresetName(const juce::String& name) = 0;
};
} // namespace veltrane::auth
