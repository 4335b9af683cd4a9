#include "editor/UpdateNotice.h"

#include "editor/GenerateToast.h"
#include "editor/Utf8.h"
#include "editor/VeltraneEditorContent.h"
#include "service/api/UpdateCheckSettings.h"

namespace veltrane
{
juce::String updatenotice::toastMessage(const juce::String& version)
{
    return "Veltrane " + version + utf8(" is out \xe2\x80\x94 click UPDATE in the header to download.");
}

void VeltraneEditorContent::showUpdateAvailable(const api::UpdateChecker::Release& release)
{
    updateVersion = release.version;
    updatePageUrl = release.pageUrl;
    updateMandatory = release.mandatory;

    header.updateButton.setButtonText(updatenotice::buttonPrefix + release.version);
    header.updateButton.setVisible(true);
    header.dismissUpdateButton.setVisible(! release.mandatory);
    header.resized();

    if (! updateToastShown)
    {
        updateToastShown = true;
        ui::GenerateToast::show(*this, updatenotice::toastTitle, updatenotice::toastMessage(release.version),
                                ui::GenerateToast::blue);
    }
}

void VeltraneEditorContent::dismissUpdate()
{
    if (updateVersion.isEmpty())
        return;
    // Never lowers a stored dismissal; the release stays cached, so another editor of this processor offers it again.
    api::UpdateCheckSettings().dismissVersion(updateVersion);
}

void VeltraneEditorContent::openUpdatePage()
{
    if (updatePageUrl.isEmpty() || ! outside.openUrl)
        return;
    // The page came from the service: only the safe opener may hand it to the browser, and a refusal is said.
    const auto refusal = outside.openUrl(updatePageUrl);
    if (refusal.isNotEmpty())
        ui::GenerateToast::show(*this, updatenotice::pageRefusedTitle, refusal, ui::GenerateToast::red);
}
} // namespace veltrane
