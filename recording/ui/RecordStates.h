#pragma once

#include "recording/RecState.h"
#include "recording/TakeManifest.h"
#include "recording/ui/UploadStatusView.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace veltrane::recording::ui
{
// The dialog's backing track: silence, on its way, decoded in the player, or the last fetch or decode failed.
enum class BackingState : int
{
    none = 0,
    downloading = 1,
    ready = 2,
    failed = 3
};

struct RecordButtonLook
{
    juce::String text;
    bool enabled = false;
};

// The record button for the recorder's state and the backing section.
RecordButtonLook recordButtonLook(RecState state, BackingState backing, bool startPending);

// The status line after a take started with these options.
juce::String takeStartedText(bool click, int countInBars, bool syncMarker);

// The summary line under the takes list and its colour.
struct SummaryLine
{
    juce::String text;
    juce::Colour colour;
    bool changed = true; // false: leave the line as it is
};
SummaryLine takesSummary(const UploadStatusView& uploads, const std::vector<TakeManifest>& takes);

// Why the take cannot be moved to the Trash now; empty when it can. take is null when none is selected.
juce::String deleteRefusal(const TakeManifest* take, RecState recorderState, const juce::File& recordingFolder,
                           const UploadStatusView& uploads);

bool isApproved(const TakeManifest& take);
} // namespace veltrane::recording::ui
