/*
 * Decides what the record dialog shows, as free functions that read their arguments and keep no
 * state. The dialog passes in the recorder state, the backing state, the manifests and the upload
 * view, and gets back a button look, a status text, a summary line or a reason to refuse a delete.
 * In each function the checks run in order of priority and the first match wins, so moving a check
 * changes the result.
 */
#include "recording/ui/RecordStates.h"

#include "editor/Utf8.h"
#include "recording/TakeLibrary.h"
#include "recording/ui/RecordColours.h"
#include "recording/ui/RecordTexts.h"

namespace veltrane::recording::ui
{
RecordButtonLook recordButtonLook(RecState state, BackingState backing, bool startPending)
{
    switch (state)
    {
        case RecState::recording:
            return { utf8(recordtext::stop), true };
        case RecState::saving:
            return { utf8(recordtext::saving), false };
        case RecState::idle:
        case RecState::aborted:
            break;
    }
    // Reached when idle or aborted. A pending start disables the button too, so the same start
    // can't be requested twice.
    if (backing == BackingState::downloading || startPending)
        return { utf8(recordtext::loading), false };
    return { utf8(recordtext::record), true };
}

juce::String takeStartedText(bool click, int countInBars, bool syncMarker)
{
    // The count-in text wins over the marker text when both apply. With the click on but 0 bars,
    // the marker text is still possible.
    if (click && countInBars > 0)
        return utf8(recordtext::countingIn);
    if (syncMarker)
        return utf8(recordtext::markerLead);
    return utf8(recordtext::recording);
}

bool isApproved(const TakeManifest& take) { return take.uploadState == TakeManifest::UploadState::approved; }

SummaryLine takesSummary(const UploadStatusView& uploads, const std::vector<TakeManifest>& takes)
{
    switch (uploads.status)
    {
        case UploadStatusView::Status::working:
            return { uploads.statusText, colours::normalText };
        case UploadStatusView::Status::blocked:
            return { uploads.statusText + recordtext::safeInTakes, colours::caution };
        case UploadStatusView::Status::idle:
            break;
        // For a status not handled above, changed is false and the caller keeps the text it
        // already shows.
        default:
            return { {}, {}, false };
    }
    // Aborted or unfinished takes are not counted, as only complete ones can be waiting for
    // approval.
    int waiting = 0;
    for (const auto& take : takes)
        if (take.status == "complete" && !isApproved(take))
            ++waiting;
    const juce::Colour colour = juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x8c));
    if (waiting > 0)
        return { juce::String(waiting) + (waiting == 1 ? " take is" : " takes are")
                     + " waiting for you to approve them.",
                 colour };
    return { uploads.takeStatuses.empty() ? recordtext::allUploaded : recordtext::waiting, colour };
}

juce::String deleteRefusal(const TakeManifest* take, RecState recorderState, const juce::File& recordingFolder,
                           const UploadStatusView& uploads)
{
    if (take == nullptr)
        return recordtext::selectFirst;
    if (recorderState == RecState::recording)
        return utf8(recordtext::stopRecordingFirst);
    // The recorder still writes or renames this folder while it saves; moving it then would lose the take.
    if (recorderState == RecState::saving && take->folder == recordingFolder)
        return utf8(recordtext::takeSaving);
    // A manifest can still say recording when the recorder is idle or aborted. Such a take is not
    // refused here, or it could never be deleted.
    if (take->status == "recording" && recorderState != RecState::idle && recorderState != RecState::aborted)
        return utf8(recordtext::takeSaving);
    if (const auto* row = uploads.rowFor(take->takeId))
    {
        // allUploaded starts true, so a row without files refuses nothing. With one file uploaded
        // and one queued it ends false, and an approved take is refused while the uploader is
        // working.
        bool uploading = false, allUploaded = true;
        for (const auto& file : row->files)
        {
            uploading = uploading || file.state == UploadStatusView::FileState::uploading;
            allUploaded = allUploaded && file.state == UploadStatusView::FileState::uploaded;
        }
        if (uploading)
            return utf8(recordtext::uploadingNow);
        if (isApproved(*take) && uploads.status == UploadStatusView::Status::working && !allUploaded)
            return utf8(recordtext::inQueue);
    }
    // Checked last, so a take that is busy gets that reason first.
    if (!take->folder.isDirectory())
        return recordtext::takeGone;
    return {};
}
} // namespace veltrane::recording::ui
