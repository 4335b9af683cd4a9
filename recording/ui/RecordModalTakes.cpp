// The record dialog's takes list: the rebuild from disk, its rows, the selection, review, delete and retry.
#include "recording/ui/RecordModal.h"

#include "editor/Theme.h"
#include "editor/Utf8.h"
#include "engine/VeltraneAudioProcessor.h"
#include "recording/TakeLibrary.h"
#include "recording/ui/RecordColours.h"
#include "recording/ui/RecordTexts.h"

#include <algorithm>

namespace veltrane::recording::ui
{
namespace
{
using colours::white;
} // namespace

// Without an uploadStatus callback this gives a default view, so callers need no check of their
// own.
UploadStatusView RecordModal::currentUploads() const { return uploadStatus ? uploadStatus() : UploadStatusView {}; }

// The pointer refers to an element of takes and is null when the row is out of range. It dangles
// once refreshTakes replaces the vector, so don't keep it across that call.
const TakeManifest* RecordModal::selected() const
{
    return selectedTake >= 0 && selectedTake < static_cast<int>(takes.size())
               ? &takes[static_cast<std::size_t>(selectedTake)]
               : nullptr;
}

// Rebuilds the list from the folders directly under the takes root and skips those whose manifest
// can't be read. The list is then matched to the selection, the buttons and the summary.
void RecordModal::refreshTakes()
{
    std::vector<TakeManifest> fresh;
    const auto root = takesRoot();
    for (const auto& entry : juce::RangedDirectoryIterator(root, false, "*", juce::File::findDirectories))
    {
        TakeManifest manifest;
        if (readTakeManifest(entry.getFile(), manifest))
            fresh.push_back(std::move(manifest));
    }
    // Newest first. The stable sort leaves takes with equal times in the order the directory gave
    // them.
    std::stable_sort(fresh.begin(), fresh.end(),
                     [](const TakeManifest& a, const TakeManifest& b) { return a.createdAt > b.createdAt; });
    takes = std::move(fresh);

    // The selection survives by id, because a new take at the top shifts the rows: the take at row
    // 0 moves to row 1. If the id is gone, the index stays at -1.
    selectedTake = -1;
    if (selectedTakeId.isNotEmpty())
        for (std::size_t i = 0; i < takes.size(); ++i)
            if (takes[i].takeId == selectedTakeId)
            {
                selectedTake = static_cast<int>(i);
                break;
            }

    takeList.updateContent();
    // The list box keeps its own selected row, so it is brought in line with selectedTake. The
    // first true passed to selectRow stops the list from scrolling, the second drops other
    // selected rows.
    if (selectedTake < 0 && takeList.getNumSelectedRows() > 0)
        takeList.deselectAllRows();
    else if (selectedTake >= 0 && takeList.getSelectedRow() != selectedTake)
        takeList.selectRow(selectedTake, true, true);
    takeList.repaint();
    updateReviewButton();

    const auto summary = takesSummary(currentUploads(), takes);
    if (summary.changed)
    {
        summaryLabel.setText(summary.text, juce::dontSendNotification);
        summaryLabel.setColour(juce::Label::textColourId, summary.colour);
    }
}

// Stores both the row and the take's id, since refreshTakes finds the row again by that id. A row
// out of range leaves the id empty.
void RecordModal::selectTake(int row)
{
    const auto previous = selectedTakeId;
    selectedTake = row;
    selectedTakeId = row >= 0 && row < static_cast<int>(takes.size()) ? takes[static_cast<std::size_t>(row)].takeId
                                                                        : juce::String();
    // Ids are compared instead of rows: an open delete question closes when another take is
    // chosen, but stays when the same take has only moved to another row.
    if (confirmingDelete && selectedTakeId != previous)
        cancelDelete();
    updateReviewButton();
}

// Ends in updateTakeButtons, so a caller that changed the selection needs just this one call.
void RecordModal::updateReviewButton()
{
    const auto* take = selected();
    reviewButton.setEnabled(processor.takeRecorder.getState() != RecState::recording && take != nullptr);
    const auto text = utf8(take != nullptr && isApproved(*take) ? recordtext::open : recordtext::review);
    if (reviewButton.getButtonText() != text)
        reviewButton.setButtonText(text);
    updateTakeButtons();
}

// Swaps between two sets of buttons: review, retry and delete normally, trash and keep while the
// delete question is open.
void RecordModal::updateTakeButtons()
{
    reviewButton.setVisible(!confirmingDelete);
    retryButton.setVisible(!confirmingDelete);
    deleteButton.setVisible(!confirmingDelete);
    trashButton.setVisible(confirmingDelete);
    keepButton.setVisible(confirmingDelete);
    deleteButton.setEnabled(selected() != nullptr && deleteRefusal().isEmpty());
    bool anyUploaded = false;
    if (const auto* take = selected())
        anyUploaded = std::any_of(take->files.begin(), take->files.end(),
                                  [](const TakeManifest::FileEntry& file) { return file.uploaded; });
    // The note about uploaded copies appears only if at least one file of the take has been
    // uploaded, as the Trash doesn't affect those.
    uploadedCopiesLabel.setVisible(confirmingDelete && anyUploaded);
}

juce::String RecordModal::deleteRefusal() const
{
    const auto& recorder = processor.takeRecorder;
    // The namespace is spelled out because this method's own name hides the free function.
    return recording::ui::deleteRefusal(selected(), recorder.getState(), recorder.getTakeFolder(), currentUploads());
}

// First of two steps: it asks the question and switches the buttons, and touches nothing on disk.
// confirmDelete does the move.
void RecordModal::beginDelete()
{
    if (const auto refusal = deleteRefusal(); refusal.isNotEmpty())
    {
        setStatus(refusal, true);
        return;
    }
    confirmingDelete = true;
    const auto* take = selected();
    const auto name = take == nullptr || take->title.isEmpty() ? juce::String(recordtext::thisTake) : take->title;
    setStatus(recordtext::removeAsk + name + recordtext::removeAskEnd, false);
    updateTakeButtons();
    resized();
}

// Second step. The refusal is worked out again, because a recording or an upload may have started
// since the question was asked.
void RecordModal::confirmDelete()
{
    const auto* take = selected();
    if (take == nullptr || deleting)
        return;
    if (const auto refusal = deleteRefusal(); refusal.isNotEmpty())
    {
        // cancelDelete clears the status line, so the refusal has to be set after it.
        cancelDelete();
        setStatus(refusal, true);
        return;
    }
    // Copies, because take points into takes, which refreshTakes replaces.
    const auto folder = take->folder;
    const auto name = take->title.isEmpty() ? take->slug : take->title;
    // Set for the duration of the move, so a second call in that time returns at the top. Both
    // outcomes must reset it.
    deleting = true;
    processor.stopReviewPlayback();
    juce::String error;
    if (moveTakeToTrash(folder, error))
    {
        // Cleared before refreshTakes, so a selection change during the rebuild can't run
        // cancelDelete and wipe the moved message.
        confirmingDelete = false;
        deleting = false;
        selectedTakeId = {};
        selectedTake = -1;
        setStatus(recordtext::moved + name + recordtext::movedEnd, false);
        if (queueApprovedTakes)
            queueApprovedTakes();
        refreshTakes();
        updateTakeButtons();
        resized();
        return;
    }
    // After a failed move the question closes but the take stays selected. The error is set last
    // for the same reason as the refusal above.
    deleting = false;
    cancelDelete();
    setStatus(error, true);
}

// Does nothing when no question is open, so the current status text is kept.
void RecordModal::cancelDelete()
{
    if (!confirmingDelete)
        return;
    confirmingDelete = false;
    setStatus({}, false);
    updateTakeButtons();
    resized();
}

// A blocked uploader is cleared if there is a callback for that. In other cases the approved takes
// are queued again.
void RecordModal::retryUploads()
{
    if (clearBlockedUploads && currentUploads().status == UploadStatusView::Status::blocked)
        clearBlockedUploads();
    else if (queueApprovedTakes)
        queueApprovedTakes();
    refreshTakes();
}

void RecordModal::reviewSelectedTake()
{
    if (const auto* take = selected(); take != nullptr && onReviewTake)
        onReviewTake(*take);
}

int RecordModal::TakeListModel::getNumRows() { return static_cast<int>(owner->takes.size()); }

void RecordModal::TakeListModel::listBoxItemDoubleClicked(int row, const juce::MouseEvent&)
{
    // The row is selected first, since reviewSelectedTake works on the current selection and not
    // on a row passed in.
    owner->selectTake(row);
    owner->reviewSelectedTake();
}

void RecordModal::TakeListModel::selectedRowsChanged(int lastRow) { owner->selectTake(lastRow); }

void RecordModal::TakeListModel::paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (row < 0 || row >= getNumRows())
        return;
    const auto& take = owner->takes[static_cast<std::size_t>(row)];
    if (selected)
    {
        g.setColour(Theme::accent.withAlpha(static_cast<juce::uint8>(0x29)));
        g.fillRect(0, 0, width, height);
        g.setColour(Theme::accent.withAlpha(static_cast<juce::uint8>(0x99)));
        g.fillRect(0, 0, 3, height);
    }
    // Ten pixels of margin at each side and five above and below. A row 44 high gives h 34, line1
    // 18, y2 23 and line2 16; a row 30 high leaves line2 only 2. The max calls keep tiny rows from
    // going negative.
    const int w = std::max(width - 20, 0);
    const int h = std::max(height - 10, 0);
    const int line1 = std::min(h, 18);
    const int y2 = 5 + line1;
    const int line2 = std::min(h - line1, 16);

    g.setColour(white(0xd9));
    g.setFont(juce::Font(12.5f));
    g.drawText(take.title.isEmpty() ? take.slug : take.title, 10, 5, w, line1, juce::Justification::centredLeft,
               true);

    const bool approved = isApproved(take);
    // Aborted is tested first, here and for the colour, so it wins over approved.
    const char* badge = take.status == "aborted" ? recordtext::aborted : approved ? recordtext::approved
                                                                                   : recordtext::notSent;
    g.setColour(take.status == "aborted" ? colours::caution : approved ? colours::success : white(0x73));
    g.setFont(juce::Font(10.0f, juce::Font::bold));
    g.drawText(badge, 10, 5, w, line1, juce::Justification::centredRight, false);

    const auto uploads = owner->currentUploads();
    if (const auto* status = uploads.rowFor(take.takeId))
    {
        // Chips run from left to right, each at most 92 wide. With w at 200 the first two take 92
        // each, a third gets the remaining 16 and later ones get 0.
        int x = 10, rest = w;
        for (const auto& file : status->files)
        {
            const int c = std::min(rest, 92);
            juce::Colour chip = juce::Colours::white, text = white(0x6b);
            juce::String label = file.role + " queued";
            switch (file.state)
            {
                case UploadStatusView::FileState::uploading:
                    chip = text = Theme::accent;
                    label = file.role + juce::String::fromUTF8(" \xe2\x86\x91");
                    break;
                case UploadStatusView::FileState::uploaded:
                    chip = text = colours::success;
                    label = file.role + " ok";
                    break;
                case UploadStatusView::FileState::failed:
                    chip = text = colours::errorRed;
                    label = file.role + " failed";
                    break;
                case UploadStatusView::FileState::queued:
                    break;
            }
            g.setColour(chip.withAlpha(static_cast<juce::uint8>(0x33)));
            // The pill is inset by 2 on each side and its top, line1 + 6, lies one pixel below y2.
            // A line under 3 high gives it no height.
            g.fillRoundedRectangle(static_cast<float>(x + 2), static_cast<float>(line1 + 6),
                                   static_cast<float>(std::max(c - 4, 0)),
                                   static_cast<float>(line2 < 3 ? 0 : line2 - 2), 5.0f);
            g.setColour(text);
            g.setFont(juce::Font(10.0f, juce::Font::bold));
            g.drawText(label, x, y2, c, line2, juce::Justification::centred, false);
            x += c;
            rest -= c;
        }
        // The error gets whatever width the chips left over, so many files can squeeze it out.
        if (status->lastError.isNotEmpty())
        {
            g.setColour(colours::caution.withAlpha(static_cast<juce::uint8>(0xe6)));
            g.setFont(juce::Font(10.0f));
            g.drawText(status->lastError, x, y2, rest, line2, juce::Justification::centredLeft, true);
        }
        // A take with an upload row shows its chips in place of the hint below.
        return;
    }
    auto hint = utf8(approved ? recordtext::waitingToUpload : recordtext::localOnly);
    if (take.trim && (take.trim->startSeconds > 0.0 || take.trim->endSeconds > 0.0))
        hint += utf8(recordtext::trimmed);
    g.setColour(white(0x6b));
    g.setFont(juce::Font(10.5f));
    g.drawText(hint, 10, y2, w, line2, juce::Justification::centredLeft, true);
}
} // namespace veltrane::recording::ui
