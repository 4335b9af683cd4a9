#pragma once

#include "dialogs/OverlayDialog.h"
#include "service/SafeUrlOpener.h"

namespace veltrane::ui
{
// The credits and licences of what Veltrane is built from: the amp captures it plays, the software inside it, the
// licence of the whole, the folder of full licence texts, where the captures go and whom to ask for the source.
// Fixed texts; built hidden with the editor and shown and hidden any number of times.
class CreditsModal : public OverlayDialog
{
public:
    CreditsModal();
    ~CreditsModal() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // Fills the Licenses folder with the licence texts and opens it in the file manager; failures are silent.
    void openLicensesFolder();
    // The folder the amp models are read from, opened (created when missing) in the file manager.
    void openProfilesFolder();
    // The e-mail link for the source code.
    void writeForSource();

    static juce::String supportAddress();
    static juce::File profilesFolder();

    // How the safe opener starts its program; a detached process unless a test replaces it.
    ProgramStarter startProgram;

    juce::TextButton closeButton;
    juce::TextButton licensesButton;
    juce::HyperlinkButton collectionLink;
    juce::HyperlinkButton sourceLink;

    static constexpr int cardW = 780;
    static constexpr int cardH = 680;
    static constexpr int captureRowHeight = 42;
    static constexpr int softwareRowHeight = 20;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CreditsModal)
};
} // namespace veltrane::ui
