/*
 * Builds the main view and its overlay dialogs, and joins them to the processor through callbacks
 * and a polling timer. The constructor does the wiring, so the widgets need not know each other: a
 * click or a finished take arrives here and is passed on to the dialog or uploader concerned.
 * State that changes without a callback, such as levels, mute and account link, is picked up by
 * timerCallback. Recorder changes come in through onRecorderState, which updates the record
 * dialog. The destructor undoes the hooks placed on the processor, which is owned elsewhere.
 */
#include "editor/VeltraneEditorContent.h"

#include "dialogs/LinkAccountModal.h"
#include "editor/ContentLayout.h"
#include "editor/EditorFonts.h"
#include "editor/HeaderTexts.h"
#include "editor/Theme.h"
#include "editor/Utf8.h"
#include "engine/VeltraneAudioProcessor.h"
#include "recording/ui/RecordTexts.h"
#include "recording/ui/UploadStatusOf.h"

namespace veltrane
{
namespace
{
// The count is part of the text and does not follow pedalCount.
constexpr const char* scrollHintText = "Scroll to view all 15 effects \xe2\x86\x92"; // →
} // namespace

// Members are built in the header's declaration order, which puts takeUploader ahead of
// takeReview; takeReview's initialiser needs that, as it is given access to the uploader.
VeltraneEditorContent::VeltraneEditorContent(VeltraneAudioProcessor& owner)
    : processor(owner), header(owner.parameters), ampInfoCard(owner.parameters), ampHero(owner.parameters),
      outputMeterCard(owner.parameters), toneSummary(owner.parameters), tuner(owner.pitchDetector),
      saveToneModal(owner.parameters, owner.apiClient, owner.deviceAuth),
      takeUploader(owner.apiClient, owner.deviceAuth), recordModal(owner, owner.apiClient, owner.deviceAuth),
      takeReview(owner, recording::ui::reviewUploadsOf(takeUploader))
{
    header.onPresetFile = [this](const juce::File& file) { showPresetFile(file); };
    header.onSettings = [this] { onSettingsClicked(); };
    header.onMuteToggle = [this](bool muted) { setInputMuted(muted); };
    header.onUpdate = [this] { openUpdatePage(); };
    header.onDismissUpdate = [this] { dismissUpdate(); };
    addAndMakeVisible(header);

    // The callback is stored in the processor's checker, not in this component, so it holds a
    // SafePointer and does nothing once the content is gone.
    processor.updateChecker.onReleaseAvailable =
        [safe = juce::Component::SafePointer<VeltraneEditorContent>(this)](const api::UpdateChecker::Release& r) {
            if (safe != nullptr)
                safe->showUpdateAvailable(r);
        };

    addAndMakeVisible(ampInfoCard);
    addAndMakeVisible(ampHero);
    addAndMakeVisible(outputMeterCard);
    addAndMakeVisible(toneSummary);
    addAndMakeVisible(liveStats);
    // Starts hidden while the tone summary starts visible; the first timer tick sets both from the
    // account state.
    addChildComponent(linkBanner);
    linkBanner.onClick = [this] { openLinkDialog(); };

    scrollHint.setText(utf8(scrollHintText), juce::dontSendNotification);
    scrollHint.setJustificationType(juce::Justification::centred);
    scrollHint.setColour(juce::Label::textColourId, juce::Colour(0x73ffffff));
    scrollHint.setFont(fonts::plain(11.0f));
    addAndMakeVisible(scrollHint);
    addAndMakeVisible(pedalRack);

    // The rack shows the pedals in catalogue order; a click on a strip opens that pedal's detail.
    const auto& catalogue = pedalCatalogue();
    for (std::size_t i = 0; i < pedalCount; ++i)
    {
        const auto& pedal = catalogue[i];
        pedalRack.addStrip(effectStrips[i]);
        effectStrips[i].build(processor.parameters, pedal.onParameterId, pedal.imageData, pedal.imageSize,
                              pedal.title);
        // The handler keeps a reference to the catalogue entry, not a copy, so the catalogue has
        // to outlive the strips.
        effectStrips[i].onOpenDetail = [this, &pedal] { openPedalDetail(pedal); };
    }

    // The overlays go on top of the main view in this order, each hidden until opened.
    addChildComponent(pedalDetail);
    if (!signalChain.built)
        signalChain.build(processor.parameters);
    addChildComponent(signalChain);
    toneSummary.onOpenSignalChain = [this] { openSignalChain(); };
    addChildComponent(creditsModal);
    addChildComponent(tuner);
    tuner.isInputMuted = [this] { return isInputMuted(); };
    header.onTuner = [this] { openTuner(); };
    addChildComponent(saveToneModal);
    showLinkWindow = [this] { ui::LinkAccountModal::show(processor.deviceAuth, {}); };
    header.onSaveTone = [this] { openSaveToneModal(); };
    saveToneModal.onSaved = [this](const juce::String& title) { onToneSaved(title); };

    isStandalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    if (isStandalone)
        createToneCommands();

    addChildComponent(recordModal);
    header.onRecord = [this] { openRecordPanel(); };
    isTakeRecording = [this] { return processor.takeRecorder.getState() == recording::RecState::recording; };
    // Captures a bare this, unlike the release callback above, so it depends on the destructor
    // clearing it.
    processor.onRecStateChanged = [this](recording::RecState state, const juce::String& message) {
        onRecorderState(state, message);
    };
    // The record dialog is not handed the uploader when it is built; the callbacks set here are
    // how it reads the upload status, queues approved takes and retries uploads.
    recordModal.onReviewTake = [this](const recording::TakeManifest& take) { openTakeReview(take); };
    recordModal.uploadStatus = [this] { return recording::ui::uploadStatusOf(takeUploader); };
    recordModal.queueApprovedTakes = [this] { takeUploader.queueApprovedTakes(); };
    recordModal.clearBlockedUploads = [this] { takeUploader.retryUploads(); };
    addChildComponent(takeReview);
    takeReview.onClosed = [this] { onTakeApproved(); };
    takeReview.onStatus = [this](const juce::String& text, bool isError) { showTakeStatus(text, isError); };

    takeUploader.onChanged = [this] { refreshTakeList(); };
    takeUploader.setAccepting(false);

    // Started last, so the first tick finds the children added and isTakeRecording bound.
    startTimer(timerIntervalMs);
}

VeltraneEditorContent::~VeltraneEditorContent()
{
    // Stopped first, so no tick runs into a view being taken apart. The key listener is detached
    // while toneCommands still exists; the reset comes at the end.
    stopTimer();
    detachToneCommands();
    // Callbacks installed on the processor and its parts are cleared here, before any member goes.
    processor.updateChecker.onReleaseAvailable = nullptr;
    processor.onRecStateChanged = nullptr;
    toneCommands.reset();
}

void VeltraneEditorContent::paint(juce::Graphics& g)
{
    const auto height = (float) getHeight();
    g.setGradientFill(juce::ColourGradient(Theme::backgroundTop, 0.0f, 0.0f, Theme::backgroundBottom, 0.0f,
                                           height, false));
    // Fills with the gradient just set. The translucent black band behind the header (alpha 0x26,
    // about 15%) has to follow it, or the gradient would cover it.
    g.fillAll();
    g.setColour(juce::Colour(0x26000000));
    g.fillRect(0, 0, getWidth(), 72);
}

void VeltraneEditorContent::resized()
{
    const auto layout = ContentLayout::forSize(getWidth(), getHeight());
    header.setBounds(layout.header);
    ampInfoCard.setBounds(layout.ampInfoCard);
    outputMeterCard.setBounds(layout.outputMeterCard);
    ampHero.setBounds(layout.ampHero);
    liveStats.setBounds(layout.liveStats);
    pedalRack.setBounds(layout.pedalRack);
    scrollHint.setBounds(layout.scrollHint);
    toneSummary.setBounds(layout.toneSummary);
    linkBanner.setBounds(layout.linkBanner);
    // The seven overlays share one rectangle, so when two are open their stacking order decides
    // which is seen.
    pedalDetail.setBounds(layout.overlay);
    signalChain.setBounds(layout.overlay);
    creditsModal.setBounds(layout.overlay);
    tuner.setBounds(layout.overlay);
    saveToneModal.setBounds(layout.overlay);
    recordModal.setBounds(layout.overlay);
    takeReview.setBounds(layout.overlay);
}

void VeltraneEditorContent::openTakeReview(const recording::TakeManifest& take) { takeReview.openTake(take); }

// Bound to the review dialog's onClosed, which does not say whether the take was approved, so the
// queue is rebuilt on each call. That comes before the refresh, so the list is redrawn from the
// new queue.
void VeltraneEditorContent::onTakeApproved()
{
    takeUploader.queueApprovedTakes();
    refreshTakeList();
}

void VeltraneEditorContent::timerCallback()
{
    // Each step reads what the audio thread or another part published. The meters are read one value after the
    // other, without a lock: a snapshot may mix two consecutive blocks, which no reading minds.
    const auto meters = processor.meterValues.snapshot();
    outputMeterCard.showPeak(meters.peakLeftDb);
    liveStats.showStats(meters);

    header.inputMuted = processor.inputMute.muted.load();
    header.updateMuteButton();

    showAccountState();
    toneSummary.showPendingChange();

    // Keeps the REC button out of the header. A tick that finds it visible hides it and lays the
    // header out again, since hiding a child does not do that by itself; later ticks skip both.
    if (header.recButton.isVisible())
    {
        header.recButton.setVisible(false);
        header.resized();
    }

    // Compared with the state last shown, so the buttons are restyled when a take starts or stops
    // and not ten times a second.
    const bool recording = isTakeRecording && isTakeRecording();
    if (recording != header.takeRecording)
        showTakeRecording(recording);
}

// Polled on each tick, so linking or unlinking swaps the two within about 100 ms without a
// callback. Setting an unchanged visibility costs nothing.
void VeltraneEditorContent::showAccountState()
{
    const bool linked = processor.deviceAuth.hasAccountForRequests();
    linkBanner.setVisible(!linked);
    toneSummary.setVisible(linked);
}

void VeltraneEditorContent::showTakeRecording(bool recording)
{
    // Stored before the buttons are touched: this is the value timerCallback compares with, and
    // the mute button is updated after it.
    header.takeRecording = recording;
    auto& rec = header.recButton;
    const auto text = utf8(recording ? headertext::recording : headertext::rec);
    if (rec.getButtonText() != text)
        rec.setButtonText(text);
    if (recording)
    {
        rec.setColour(juce::TextButton::buttonColourId, juce::Colour(0xffc43a30));
        rec.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        rec.setTooltip(utf8(headertext::recordingTip));
    }
    else
    {
        applyStandardButtonColours(rec);
        rec.setTooltip(headertext::recTip);
    }
    header.updateMuteButton();
}

void VeltraneEditorContent::openRecordPanel()
{
    recordModal.open();
    // A list already loaded is reused when the dialog opens again; one that is still empty is
    // requested anew.
    if (recordModal.tracks.empty())
        recordModal.fetchTracks();
    recordModal.refreshTakes();
    recordModal.updateRecordButton();
    recordModal.startTimer(recording::ui::RecordModal::tickIntervalMs);
    recordModal.repaint();
}

void VeltraneEditorContent::onRecorderState(recording::RecState state, const juce::String& message)
{
    using recording::RecState;
    // No default case, so a compiler can warn when a new RecState is not handled. The two states
    // that end a take, idle and aborted, also push the grid settings again.
    switch (state)
    {
        case RecState::idle:
        {
            const auto folder = processor.takeRecorder.getTakeFolder();
            // A default File means no take folder is known. Otherwise just the last part of the
            // path is shown: a folder ".../take3" gives "Take saved to take3".
            recordModal.setStatus(folder == juce::File() ? juce::String("Take saved.")
                                                         : "Take saved to " + folder.getFileName(),
                                  false);
            recordModal.pushGridSettings();
            break;
        }
        case RecState::recording:
            recordModal.setStatus("Recording.", false);
            break;
        case RecState::saving:
            recordModal.setStatus(utf8(recording::ui::recordtext::savingTake), false);
            break;
        case RecState::aborted:
            // The recorder's own message wins over the general text, and true marks the line as an
            // error.
            recordModal.setStatus(message.isEmpty() ? juce::String("Take aborted.") : message, true);
            recordModal.pushGridSettings();
            break;
    }
    if (processor.takeRecorder.getDroppedSamples() > 0)
        recordModal.diskWarningLabel.setText(utf8(recording::ui::recordtext::diskWarning), juce::dontSendNotification);
    recordModal.updateRecordButton();
    recordModal.refreshTakes();
    // A take has just ended, saved or not, so approved takes are queued now. The callback is
    // tested first because calling an empty std::function throws.
    if ((state == RecState::idle || state == RecState::aborted) && recordModal.queueApprovedTakes)
        recordModal.queueApprovedTakes();
}

void VeltraneEditorContent::showTakeStatus(const juce::String& text, bool isError)
{
    recordModal.setStatus(text, isError);
}

void VeltraneEditorContent::refreshTakeList() { recordModal.refreshTakes(); }
} // namespace veltrane
