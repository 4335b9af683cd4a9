// The gear menu of the editor content: opening it, and what each choice does.
#include "editor/DebugApiPing.h"
#include "editor/DebugCredentialCheck.h"
#include "editor/InstallId.h"
#include "editor/SettingsMenu.h"
#include "editor/VeltraneEditorContent.h"
#include "engine/VeltraneAudioProcessor.h"
#include "service/api/AppFolders.h"

namespace veltrane
{
SettingsMenuState VeltraneEditorContent::settingsMenuState() const
{
    const auto& link = processor.deviceAuth;
    return { processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone, link.hasAccountForRequests(),
             link.getLinkedEmail() };
}

void VeltraneEditorContent::onSettingsClicked()
{
    auto menu = makeSettingsPopupMenu(settingsMenuEntries(settingsMenuState()));
    // Drawn by the editor's look-and-feel; a menu without a parent would fall back to the framework's default.
    menu.setLookAndFeel(&getLookAndFeel());
    juce::Component::SafePointer<VeltraneEditorContent> safe(this);
    // The deletion check closes the menu with the editor, so no choice arrives for a closed editor.
    menu.showMenuAsync(juce::PopupMenu::Options().withDeletionCheck(*this), [safe](int chosen) {
        if (safe != nullptr)
            safe->handleSettingsChoice(chosen);
    });
}

void VeltraneEditorContent::handleSettingsChoice(int chosen)
{
    const auto info = juce::MessageBoxIconType::InfoIcon;
    switch (chosen)
    {
        case settingsitem::openPresets:
            outside.openFolder(presetsFolder());
            break;
        case settingsitem::about:
            outside.showMessage(info, settingstext::about, aboutMessage());
            break;
        case settingsitem::account:
            // Decided again now: the state may have changed while the menu was open. A link attempt already under
            // way gets a new window, which takes the attempt over.
            if (processor.deviceAuth.hasAccountForRequests())
                processor.deviceAuth.unlink();
            else
                showLinkWindow();
            break;
        case settingsitem::credits:
            showCredits();
            break;
        case settingsitem::apiPing:
        {
            juce::Component::SafePointer<VeltraneEditorContent> safe(this);
            debugping::send([safe](const api::Response& reply) {
                if (safe != nullptr)
                    safe->showApiPingResult(reply);
            });
            break;
        }
        case settingsitem::credentialRoundTrip:
        {
            const auto result = debugcredential::run();
            outside.showMessage(result.passed() ? info : juce::MessageBoxIconType::WarningIcon,
                                debugcredential::title, debugcredential::describe(result));
            break;
        }
        case settingsitem::installId:
            outside.showMessage(info, installid::title, installid::forThisProcess());
            break;
        default:
            break; // dismissed
    }
}

void VeltraneEditorContent::showApiPingResult(const api::Response& reply)
{
    outside.showMessage(juce::MessageBoxIconType::InfoIcon, debugping::title, debugping::describe(reply));
}
} // namespace veltrane
