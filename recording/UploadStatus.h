#pragma once

#include "recording/TakeManifest.h"

#include <JuceHeader.h>

#include <optional>
#include <vector>

namespace veltrane::recording
{
enum class UploadFileState : int
{
    queued = 0,    // waiting, also while a failed step waits for its retry (the message says why)
    uploading = 1, // its upload has begun
    uploaded = 2,  // the service committed it
    failed = 3,    // given up; the message says why
};

struct UploadFileStatus
{
    juce::String role;
    UploadFileState state = UploadFileState::queued;
    juce::String message;
};

// One row per take waiting for upload, as the take dialogs show it.
struct UploadTakeStatus
{
    juce::String takeId;
    juce::String title;
    juce::String slug;
    std::vector<UploadFileStatus> files;
    bool completed = false;
    juce::String lastError; // the take's last failure or upload note
};

// The take status colours the take dialogs draw with.
namespace takeStatusColour
{
inline constexpr juce::uint32 errorRed = 0xffc43a30;
inline constexpr juce::uint32 cautionAmber = 0xffe8a848;
inline constexpr juce::uint32 successGreen = 0xff68b074;
// A row's note is drawn at this opacity.
inline constexpr float noteAlpha = 0.9f;
} // namespace takeStatusColour

// Red for a failed file, green for an uploaded one; nothing for the others, which keep the dialog's text colour.
std::optional<juce::uint32> fileStateColour(UploadFileState state);

// New rows for the queued takes, in their order: every file entry queued or uploaded as take.json says. What only
// the current rows know (a note, the completed flag, the state and message of a file not marked uploaded) is kept
// for takes that are still there.
std::vector<UploadTakeStatus> rebuildStatusRows(const std::vector<TakeManifest>& queued,
                                                const std::vector<UploadTakeStatus>& current);

// Sets every file row of this role in every row of this take.
void setFileRows(std::vector<UploadTakeStatus>& rows, const juce::String& takeId, const juce::String& role,
                 UploadFileState state, const juce::String& message);

// Sets the note of every row of this take.
void setTakeNote(std::vector<UploadTakeStatus>& rows, const juce::String& takeId, const juce::String& note);

// "Uploaded untrimmed — " + reason, ending in a full stop unless it already ends a sentence.
juce::String untrimmedNote(const juce::String& reason);
} // namespace veltrane::recording
