/*
 * Builds the set of callbacks that reach the real desktop: a message box, the file manager and the
 * browser.
 */
#include "editor/OutsideActions.h"

#include "service/SafeUrlOpener.h"

namespace veltrane
{
OutsideActions OutsideActions::system()
{
    OutsideActions actions;
    actions.showMessage = [](juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message) {
        // The null callback drops the button result; its cast picks one of the showAsync
        // overloads.
        juce::NativeMessageBox::showAsync(juce::MessageBoxOptions()
                                              .withIconType(icon)
                                              .withTitle(title)
                                              .withMessage(message)
                                              .withButton("OK"),
                                          static_cast<juce::ModalComponentManager::Callback*>(nullptr));
    };
    // The qualifier is needed because the plain name would find the member openFolder.
    actions.openFolder = [](const juce::File& folder) { return veltrane::openFolder(folder); };
    actions.openUrl = [](const juce::String& address) { return openExternalUrl(address); };
    return actions;
}
} // namespace veltrane
