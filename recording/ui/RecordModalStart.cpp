// The record dialog's take start and stop, its record button and the metronome controls.
#include "recording/ui/RecordModal.h"

#include "editor/Utf8.h"
#include "engine/VeltraneAudioProcessor.h"
#include "recording/ui/RecordTexts.h"

namespace veltrane::recording::ui
{
// The button's one handler, branching on state. While recording it stops the take. With no track
// selected, or with the backing ready, it starts at once. Otherwise it remembers the click and
// waits for the backing.
void RecordModal::onRecordClicked()
{
    if (processor.takeRecorder.getState() == RecState::recording)
    {
        // A start the audio thread has not taken over yet is dropped with the stop.
        processor.takeStartPending = false;
        disarmBacking();
        stopMetronome();
        // The state is read a second time, so a recorder that has left the recording state since
        // the first check is not told to stop again.
        if (processor.takeRecorder.getState() == RecState::recording)
            processor.takeRecorder.stop(false, {});
        setStatus(utf8(recordtext::savingTake), false);
    }
    else if (selectedTrack < 0 || backingState == BackingState::ready)
    {
        // startTake refreshes the button itself whether it succeeds or fails, so this branch can
        // return early.
        startTake();
        return;
    }
    else
    {
        // startPending also turns the button into a disabled loading label. A fetch begins only
        // when none is running, so a failed one gets another try.
        startPending = true;
        if (backingState != BackingState::downloading && selectedTrack < static_cast<int>(tracks.size()))
            beginBackingFetch(tracks[static_cast<std::size_t>(selectedTrack)]);
        setStatus(utf8(recordtext::loadingBacking), false);
    }
    updateRecordButton();
}

void RecordModal::startTake()
{
    TakeOptions options;
    const auto title = titleEditor.getText().trim();
    options.title = title.isEmpty() ? juce::String(recordtext::untitled) : title;
    if (selectedTrack >= 0 && selectedTrack < static_cast<int>(tracks.size()))
        options.backingTrackId = tracks[static_cast<std::size_t>(selectedTrack)].id;
    if (linkedWithToken())
        options.sourcePresetId = processor.getSourcePresetId();
    options.syncMarker = syncMarkerToggle.getToggleState();
    // This follows the backing state and not the selected row, so a ready backing with no row
    // selected still counts, just without a track id.
    options.withBacking = backingState == BackingState::ready;
    options.click = clickToggle.getToggleState();
    options.grid = readGridSettings();

    const auto result = processor.startTake(options);
    if (result.failed())
    {
        setStatus(result.getErrorMessage(), true);
        updateRecordButton();
        return;
    }
    diskWarningLabel.setText({}, juce::dontSendNotification);
    setStatus(takeStartedText(options.click, options.grid.countInBars, options.syncMarker), false);
    updateRecordButton();
}

void RecordModal::updateRecordButton()
{
    const auto state = processor.takeRecorder.getState();
    const auto look = recordButtonLook(state, backingState, startPending);
    if (recordButton.getButtonText() != look.text)
        recordButton.setButtonText(look.text);
    recordButton.setEnabled(look.enabled);

    // The take's setup is locked while recording and saving. The click level is left out so it can
    // be changed during a take.
    const bool setupEnabled = state != RecState::recording && state != RecState::saving;
    for (juce::Component* control :
         std::initializer_list<juce::Component*> { &titleEditor, &trackList, &refreshButton, &chooseFileButton,
                                                   &noBackingButton, &syncMarkerToggle, &clickToggle, &tempoSlider,
                                                   &beatsBox, &countInBox, &keepClickingToggle })
        control->setEnabled(setupEnabled);
    clickLevelSlider.setEnabled(true);
}

GridSettings RecordModal::readGridSettings() const
{
    GridSettings grid;
    grid.bpm = tempoSlider.getValue();
    grid.beatsPerBar = beatsBox.getSelectedId();
    // Combo box ids start at 1 because JUCE keeps 0 for no selection, so id 1 means no count-in
    // and id 3 means two bars.
    grid.countInBars = countInBox.getSelectedId() - 1;
    grid.clickLevelDb = static_cast<float>(clickLevelSlider.getValue());
    grid.clickDuringTake = keepClickingToggle.getToggleState();
    return grid;
}

// The processor gets the settings even during a take, but the preview click is only started or
// stopped outside one. A metronome that is still active with a stop requested counts as off and is
// started again.
void RecordModal::pushGridSettings()
{
    processor.setGridSettings(readGridSettings());
    if (processor.takeRecorder.getState() == RecState::recording)
        return;
    if (!clickToggle.getToggleState())
        stopMetronome();
    else if (!processor.metronome.isActive() || processor.metronome.isStopRequested())
        processor.metronome.startPreview();
}

void RecordModal::disarmBacking()
{
    processor.backingPlayer.stop();
    processor.backingPlayer.pendingStartSamples = -1;
}
} // namespace veltrane::recording::ui
