#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veltrane
{
// What the editor's menu and update notice do outside the editor window: message boxes, the file manager and the
// browser. The defaults are the real ones; tests put recorders here.
struct OutsideActions
{
    // A native message box with one "OK" button, shown asynchronously; nothing waits for it.
    std::function<void(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)>
        showMessage;
    // Opens a folder in the file manager; returns why it was not opened, empty when it was.
    std::function<juce::String(const juce::File& folder)> openFolder;
    // Opens an address in the browser through the product's one safe opener; returns why not, empty when it did.
    std::function<juce::String(const juce::String& address)> openUrl;

    static OutsideActions system();
};
} // namespace veltrane
