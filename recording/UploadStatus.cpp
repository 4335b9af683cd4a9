/*
 * Builds and updates the rows that show upload progress per take and file. Rows are rebuilt from
 * the manifests and then filled in from the previous rows, matched by take id and file role. The
 * setters change matching rows in place and do nothing when none match.
 */
#include "recording/UploadStatus.h"

namespace veltrane::recording
{
std::optional<juce::uint32> fileStateColour(UploadFileState state)
{
    switch (state)
    {
        case UploadFileState::failed: return takeStatusColour::errorRed;
        case UploadFileState::uploaded: return takeStatusColour::successGreen;
        // Naming the remaining states instead of using a default lets the compiler warn when a new
        // state is added.
        case UploadFileState::queued:
        case UploadFileState::uploading: break;
    }
    return std::nullopt;
}

std::vector<UploadTakeStatus> rebuildStatusRows(const std::vector<TakeManifest>& queued,
                                                const std::vector<UploadTakeStatus>& current)
{
    std::vector<UploadTakeStatus> rows;
    rows.reserve(queued.size());
    for (const auto& manifest : queued)
    {
        UploadTakeStatus row { manifest.takeId, manifest.title, manifest.slug, {}, false, {} };
        for (const auto& entry : manifest.files)
            row.files.push_back({ entry.role, entry.uploaded ? UploadFileState::uploaded : UploadFileState::queued,
                                  {} });

        for (const auto& old : current)
        {
            if (old.takeId != row.takeId)
                continue;
            row.lastError = old.lastError;
            row.completed = old.completed;
            for (auto& file : row.files)
            {
                // The manifest wins once it marks a file uploaded: an older "failed" state and its
                // message are dropped.
                if (file.state == UploadFileState::uploaded)
                    continue;
                for (const auto& oldFile : old.files)
                    if (oldFile.role == file.role)
                    {
                        // Otherwise the old row wins, so a file that failed earlier still shows as
                        // failed after a rebuild, although the manifest alone would make it
                        // queued.
                        file.state = oldFile.state;
                        file.message = oldFile.message;
                        break;
                    }
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void setFileRows(std::vector<UploadTakeStatus>& rows, const juce::String& takeId, const juce::String& role,
                 UploadFileState state, const juce::String& message)
{
    for (auto& row : rows)
        if (row.takeId == takeId)
            for (auto& file : row.files)
                if (file.role == role)
                {
                    file.state = state;
                    file.message = message;
                }
}

void setTakeNote(std::vector<UploadTakeStatus>& rows, const juce::String& takeId, const juce::String& note)
{
    for (auto& row : rows)
        if (row.takeId == takeId)
            row.lastError = note;
}

juce::String untrimmedNote(const juce::String& reason)
{
    // The dash is spelled as UTF-8 bytes, which need fromUTF8 because JUCE's plain char
    // constructor expects ASCII.
    auto note = juce::String::fromUTF8("Uploaded untrimmed \xe2\x80\x94 ") + reason;
    // A reason of "disk full" gets a full stop, while "Try again!" is left as it is.
    if (! note.endsWithChar('.') && ! note.endsWithChar('!') && ! note.endsWithChar('?'))
        note << ".";
    return note;
}
} // namespace veltrane::recording
