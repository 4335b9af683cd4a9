// The editor content's handlers for its children's buttons and links: what each one opens or changes.
#include "editor/VeltraneEditorContent.h"

#include "dialogs/SaveToneTexts.h"
#include "engine/VeltraneAudioProcessor.h"

namespace veltrane
{
void VeltraneEditorContent::showPresetFile(const juce::File&) { header.setPresetName({}); }

// This writes only the processor's flag. The header's button changes once the header's own
// inputMuted is set and updateMuteButton runs.
void VeltraneEditorContent::setInputMuted(bool shouldBeMuted) { processor.inputMute.muted.store(shouldBeMuted); }

bool VeltraneEditorContent::isInputMuted() const { return processor.inputMute.muted.load(); }

void VeltraneEditorContent::onToneSaved(const juce::String& toneName) { header.setPresetName(toneName); }

// The panel is filled before it opens. The layout is then run explicitly, because a component
// whose size stays the same gets no resized call of its own.
void VeltraneEditorContent::openPedalDetail(const PedalSpec& pedal)
{
    pedalDetail.fill(pedal, processor.parameters);
    pedalDetail.open();
    pedalDetail.resized();
    pedalDetail.repaint();
}

void VeltraneEditorContent::openSignalChain() { signalChain.open(); }

void VeltraneEditorContent::openTuner()
{
    // Readings from an earlier session are dropped before the tuner shows and its timer starts.
    tuner.tracker.clear();
    // A detector already listening is left alone.
    processor.pitchDetector.start();
    tuner.open();
    tuner.startTimer(tuner::TunerModal::tickIntervalMs);
    tuner.repaint();
}

void VeltraneEditorContent::openSaveToneModal()
{
    // A dialog already on screen is only brought forward and given focus; openFor does not run
    // again.
    if (saveToneModal.isVisible())
    {
        saveToneModal.toFront(true);
        return;
    }
    const auto sourcePresetId =
        processor.deviceAuth.hasAccountForRequests() ? processor.getSourcePresetId() : juce::String();
    // The title comes from the header's stored name, not its label, so the placeholder text never
    // ends up in it.
    const auto current = header.presetName.trim();
    const auto title = current.isNotEmpty() ? current + ui::savetonetext::customSuffix
                                            : juce::String(ui::savetonetext::defaultTitle);
    // The cut comes after the suffix is added, so a long name can lose part or all of the suffix.
    saveToneModal.openFor(sourcePresetId, title.substring(0, ui::SaveToneModal::titleLimit));
}

void VeltraneEditorContent::showCredits() { creditsModal.open(); }

void VeltraneEditorContent::openLinkDialog()
{
    const auto state = processor.deviceAuth.getState();
    if (state == auth::State::requestingCode || state == auth::State::waitingForUser
        || processor.deviceAuth.hasAccountForRequests())
        return;
    showLinkWindow();
}
} // namespace veltrane
