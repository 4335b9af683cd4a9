// The review dialog's title and notes, suggested mix, approval and move to the trash.
#include "recording/ui/TakeReviewModal.h"

#include "engine/VeltraneAudioProcessor.h"
#include "recording/ui/ReviewEdits.h"
#include "recording/ui/ReviewMix.h"
#include "recording/ui/ReviewPlayback.h"
#include "recording/ui/TakeReviewTexts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane::recording::ui
{
namespace
{
// The absolute limit covers values at or near 0, where the relative one shrinks to nothing.
bool approximatelyEqual(double a, double b)
{
    const auto gap = std::abs(a - b);
    return gap <= std::numeric_limits<double>::min()
           || gap <= std::numeric_limits<double>::epsilon() * std::max(std::abs(a), std::abs(b));
}
} // namespace

// Each edit pushes the due time back, so a run of typing leads to one save. A due time of 0 means
// nothing is waiting.
void TakeReviewModal::noteTextChanged() { textSaveDueMs = nowMs() + textSaveDelayMs; }

void TakeReviewModal::saveTitleAndNotes()
{
    // Only asks whether a save is waiting, not whether its time has come, so approve can call it
    // early.
    if (textSaveDueMs <= 0.0 || !hasTake)
        return;
    // Cleared before the write, so a failed save is not tried again until the next edit.
    textSaveDueMs = 0.0;
    const auto title = titleEditor.getText().trim();
    const auto notes = notesEditor.getText();
    if (title == take.title && notes == take.notes)
        return;
    if (saveTakeTitleAndNotes(take.folder, title, notes))
    {
        // The copy in memory follows only after the file was written, so a failed save still
        // counts as a difference next time.
        take.title = title;
        take.notes = notes;
        repaint();
        return;
    }
    setStatus(reviewText::saveNotesFailed, true);
}

void TakeReviewModal::mixChanged()
{
    wetMixDb = sanitiseMixDb(wetSlider.getValue());
    backingMixDb = sanitiseMixDb(backingSlider.getValue());
    // The new levels are heard at once, while writing them waits until the sliders have rested.
    review::setGains(processor, wetMixDb, backingMixDb);
    mixSaveDueMs = nowMs() + mixSaveDelayMs;
}

void TakeReviewModal::saveSuggestedMix()
{
    if (mixSaveDueMs <= 0.0 || !hasTake)
        return;
    mixSaveDueMs = 0.0;
    const auto w = sanitiseMixDb(wetMixDb);
    const auto b = sanitiseMixDb(backingMixDb);
    // A take without a mix is compared with a default one, so sliders that still match it cause no
    // write.
    const auto reference = take.mix.value_or(TakeManifest::Mix {});
    if (approximatelyEqual(w, reference.wetDb) && approximatelyEqual(b, reference.backingDb))
        return;
    // Both levels at 0 are stored as no mix at all; -3 and 0 are stored as a mix of -3 and 0.
    std::optional<TakeManifest::Mix> mix;
    if (w != 0.0 || b != 0.0)
        mix = TakeManifest::Mix { w, b };
    if (saveTakeMix(take.folder, mix))
    {
        take.mix = mix;
        return;
    }
    setStatus(reviewText::saveMixFailed, true);
}

void TakeReviewModal::approve()
{
    if (!hasTake)
        return;
    if (take.status != takeStatusComplete)
    {
        setStatus("That take is " + take.status + juce::String::fromUTF8(reviewText::onlyComplete), true);
        return;
    }
    // Edits still waiting for their delay are written now, before the take is marked approved and
    // queued.
    saveTitleAndNotes();
    saveSuggestedMix();
    // A default in point at the count-in end has so far lived only in the dialog; approving writes
    // it to the take as a real trim.
    if (inFromCountIn && (trimIn > 0.0 || trimOut > 0.0) && updateTakeTrim(take.folder, trimIn, trimOut))
    {
        take.trim = TakeManifest::Trim { trimIn, trimOut };
        inFromCountIn = false;
    }
    // Disarming keeps the files loaded and the review active, so the take can still be played
    // after approval.
    review::disarm(processor);
    playState = PlayState::stopped;
    if (!markTakeApproved(take.folder))
    {
        setStatus(reviewText::approveFailed, true);
        return;
    }
    take.uploadState = TakeManifest::UploadState::approved;
    setStatus("Queued " + takeName() + " for upload.", false);
    // Comes after the manifest on disk says approved, since the uploader is asked to queue
    // approved takes.
    uploader.queue();
    updateButtons();
    updateTrimSummary();
    repaint();
}

// Gives the reason the take cannot be deleted now, or an empty string when it can. The same answer
// enables the button and guards both steps of the deletion.
juce::String TakeReviewModal::deleteRefusal() const
{
    if (!hasTake)
        return reviewText::noTake;
    if (processor.takeRecorder.getState() == RecState::recording)
        return reviewText::stopRecordingFirst;
    if (const auto row = uploader.rowFor(take.takeId))
    {
        const auto any = [&](auto test) {
            return std::any_of(row->files.begin(), row->files.end(), test);
        };
        if (any([](const ReviewUploads::File& f) { return f.state == ReviewUploads::FileState::uploading; }))
            return juce::String::fromUTF8(reviewText::uploadingNow);
        // Files not yet uploaded block deletion only while the take is approved and the uploader
        // is working; with an idle uploader a queued file does not.
        if (isApproved() && uploader.working()
            && any([](const ReviewUploads::File& f) { return f.state != ReviewUploads::FileState::uploaded; }))
            return juce::String::fromUTF8(reviewText::inQueue);
    }
    return {};
}

void TakeReviewModal::updateDeleteControls()
{
    deleteButton.setVisible(!confirmingDelete);
    deleteButton.setEnabled(hasTake && deleteRefusal().isEmpty());
    for (juce::Component* c : std::initializer_list<juce::Component*> { &trashButton, &keepButton,
                                                                         &deleteConfirmLabel })
        c->setVisible(confirmingDelete);
    const bool anyUploaded
        = std::any_of(take.files.begin(), take.files.end(), [](const auto& f) { return f.uploaded; });
    uploadedCopiesLabel.setVisible(confirmingDelete && anyUploaded);
    if (confirmingDelete)
        deleteConfirmLabel.setText(juce::String::fromUTF8(reviewText::deleteConfirm), juce::dontSendNotification);
    // The layout runs again only when the question appears or goes away, not on each refresh of
    // the controls.
    if (confirmingDelete != confirmLaidOut)
    {
        confirmLaidOut = confirmingDelete;
        resized();
    }
}

void TakeReviewModal::beginDelete()
{
    const auto refusal = deleteRefusal();
    if (refusal.isNotEmpty())
    {
        setStatus(refusal, true);
        return;
    }
    confirmingDelete = true;
    updateDeleteControls();
}

void TakeReviewModal::cancelDelete()
{
    confirmingDelete = false;
    updateDeleteControls();
}

void TakeReviewModal::confirmDelete()
{
    if (!hasTake || deleting)
        return;
    // Asked again because an upload or a recording may have started while the question was open.
    const auto refusal = deleteRefusal();
    if (refusal.isNotEmpty())
    {
        setStatus(refusal, true);
        confirmingDelete = false;
        updateDeleteControls();
        return;
    }
    deleting = true;
    // Playback ends before the folder is moved, so the review does not go on with files that are
    // leaving.
    stopReview();
    const auto name = takeName();
    juce::String error;
    if (moveToTrash(take.folder, error))
    {
        if (onStatus)
            onStatus("Moved " + name + " to the Trash.", false);
        // Drops the waiting saves before closing, as their folder has just been moved away.
        textSaveDueMs = 0.0;
        mixSaveDueMs = 0.0;
        confirmingDelete = false;
        deleting = false;
        close();
        return;
    }
    confirmingDelete = false;
    deleting = false;
    updateDeleteControls();
    // The take is still in use after a failed move, so its players are loaded again. The error is
    // set after that, so a status from loading does not replace it.
    loadPlayers();
    setStatus(error, true);
    updateTrimSummary();
    updateButtons();
}
} // namespace veltrane::recording::ui
