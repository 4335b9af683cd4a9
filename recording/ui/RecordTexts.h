/*
 * Holds the wording of the record dialog as constants, so its other code refers to texts by name.
 * Characters outside ASCII are written as UTF-8 byte escapes, and such a text has to pass through
 * utf8() or String::fromUTF8, because a juce::String built from a plain char pointer expects
 * ASCII. Some texts are whole sentences. Others are fragments that the code joins around a title
 * or a status, so their leading and trailing spaces matter.
 */
#pragma once

// The record dialog's own texts, UTF-8.
namespace veltrane::recording::ui::recordtext
{
inline constexpr const char* headline = "RECORD A TAKE";
// The takes folder is spelled out here and again in safeInTakes. Neither follows takesRoot, so a
// change of folder means editing both.
inline constexpr const char* footnote =
    "Dry DI, wet, and backing are written sample-aligned to ~/Music/Veltrane/Takes, then uploaded.";
inline constexpr const char* close = "\xe2\x9c\x95";
inline constexpr const char* titleHeading = "TAKE TITLE";
inline constexpr const char* backingHeading = "BACKING TRACK";
inline constexpr const char* backingLevelHeading = "BACKING LEVEL";
inline constexpr const char* metronomeHeading = "METRONOME";
inline constexpr const char* takesHeading = "TAKES & UPLOADS";
inline constexpr const char* titlePlaceholder = "Song or section name";
// startTake uses this when the title field is empty after trimming, so a title of spaces alone
// also ends up with it. It is turned into a juce::String directly and must stay ASCII.
inline constexpr const char* untitled = "Untitled take";

inline constexpr const char* refresh = "Refresh";
inline constexpr const char* chooseFile = "Choose local file\xe2\x80\xa6";
inline constexpr const char* noBacking = "No backing";
inline constexpr const char* silence = "No backing track \xe2\x80\x94 you'll record to silence.";
inline constexpr const char* loadingTracks = "Loading backing tracks\xe2\x80\xa6";
inline constexpr const char* refreshingSession = "Refreshing your session \xe2\x80\x94 try Refresh again.";
inline constexpr const char* linkToSeeTracks = "Link your account (settings gear) to see backing tracks.";
inline constexpr const char* artistAccess = "Artist access required to load backing tracks.";
// Ends in a colon and a space, so that a reason can follow it.
inline constexpr const char* couldNotLoadTracks = "Couldn't load backing tracks: ";
inline constexpr const char* selectTrack = "Select a track, or record to silence.";
inline constexpr const char* emptyPool =
    "No backing tracks yet \xe2\x80\x94 upload one on your content page on the Veltrane web site, or choose a local file.";
// A fragment with a trailing space, as are couldNotDownload and couldNotDecode below. tryWavOrMp3
// starts with a space instead, because it comes after other text.
inline constexpr const char* downloading = "Downloading ";
inline constexpr const char* ellipsis = "\xe2\x80\xa6";
inline constexpr const char* linkToDownload = "Link your account to download backing tracks.";
inline constexpr const char* unsafeTrack = "That track can't be stored safely \xe2\x80\x94 pick another one.";
inline constexpr const char* couldNotDownload = "Couldn't download ";
inline constexpr const char* couldNotDecode = "Couldn't decode ";
inline constexpr const char* tryWavOrMp3 = " \xe2\x80\x94 try a wav or mp3.";
inline constexpr const char* chooserTitle = "Choose a backing track";
// Wildcards separated by semicolons, the form juce::FileChooser takes for its filter.
inline constexpr const char* chooserPatterns = "*.wav;*.aiff;*.aif;*.mp3;*.m4a;*.aac";

inline constexpr const char* syncMarker = "Sync marker + beeps (video sync)";
// The compiler joins neighbouring literals with nothing between them, so the space at the end of a
// piece is what keeps the words apart.
inline constexpr const char* syncMarkerTip =
    "Two beeps and a 1 kHz marker at the top of the take. The marker is what the video editor's waveform sync locks "
    "onto \xe2\x80\x94 leave it on unless you know why you're turning it off.";
inline constexpr const char* click = "Click";
inline constexpr const char* clickTip =
    "A click track for the count-in. You hear it; the recording never does \xe2\x80\x94 the tempo is saved into the "
    "take instead, so the editor gets the grid without a click printed over the music.";
inline constexpr const char* tempoTip =
    "Tempo. Pre-filled from the backing track when the pool knows it \xe2\x80\x94 type over it freely.";
inline constexpr const char* beatsTip = "Beats per bar. The first beat of each bar is the loud one.";
// Promises an order of marker, count-in and song, so it has to change along with the playback if
// that order ever does.
inline constexpr const char* countInTip =
    "Bars of click before the backing track starts. The sync marker plays first, then this, then the song.";
inline constexpr const char* clickLevelTip = "How loud the click is in your headphones.";
inline constexpr const char* keepClicking = "Keep clicking through the take";
inline constexpr const char* keepClickingTip =
    "Off, the click stops once the count-in ends. On, it runs the whole take \xe2\x80\x94 still only in your "
    "headphones, but it will bleed into a room mic if you monitor on speakers.";

// This and the next three are the texts recordButtonLook can return. updateRecordButton compares
// them with the text on the button and sets it only when they differ.
inline constexpr const char* record = "\xe2\x97\x8f  RECORD";
inline constexpr const char* stop = "\xe2\x96\xa0  STOP";
inline constexpr const char* loading = "LOADING\xe2\x80\xa6";
inline constexpr const char* saving = "SAVING\xe2\x80\xa6";
inline constexpr const char* savingTake = "Saving take\xe2\x80\xa6";
inline constexpr const char* loadingBacking = "Loading backing track\xe2\x80\xa6";
// takeStartedText picks one of this and the next two, depending on the click, the count-in bars
// and the marker.
inline constexpr const char* countingIn = "Recording \xe2\x80\x94 counting in\xe2\x80\xa6";
inline constexpr const char* markerLead = "Recording \xe2\x80\x94 sync marker\xe2\x80\xa6";
inline constexpr const char* recording = "Recording.";
inline constexpr const char* stopBeforeClosing = "Stop the take before closing.";
inline constexpr const char* diskWarning =
    "\xe2\x9a\xa0 The disk couldn't keep up \xe2\x80\x94 one stem is out of sync from that point on. Re-record this "
    "take.";
inline constexpr const char* ready = "READY";

inline constexpr const char* retry = "Retry uploads";
// Review and open share one button: updateReviewButton shows open for an approved take and review
// for the others, also when nothing is selected.
inline constexpr const char* review = "Review\xe2\x80\xa6";
inline constexpr const char* open = "Open\xe2\x80\xa6";
inline constexpr const char* deleteTake = "Delete\xe2\x80\xa6";
inline constexpr const char* moveToTrash = "Move to Trash";
inline constexpr const char* keepIt = "Keep it";
// The promise that a take can be put back rests on confirmDelete moving the folder to the Trash
// instead of erasing it.
inline constexpr const char* deleteTip =
    "Removes the selected take from this Mac. It goes to the Trash, so you can put it back.";
inline constexpr const char* reviewTip = "Watch and listen to this take, trim it, and decide whether to send it. "
                                         "Nothing uploads until you approve it there.";
inline constexpr const char* uploadedCopies =
    "Uploaded copies stay on the service \xe2\x80\x94 manage them from your content page on the Veltrane web site.";
// The answers of deleteRefusal start here and run to takeGone. This one and takeGone are returned
// without utf8(), so adding a dash or an ellipsis to them means wrapping them there as well.
inline constexpr const char* selectFirst = "Select a take first.";
inline constexpr const char* stopRecordingFirst = "Stop the take that's recording first.";
inline constexpr const char* uploadingNow = "That take is uploading right now \xe2\x80\x94 try again in a moment.";
inline constexpr const char* inQueue = "That take is in the upload queue \xe2\x80\x94 try again in a moment.";
inline constexpr const char* takeSaving = "That take is still saving \xe2\x80\x94 try again in a moment.";
inline constexpr const char* takeGone = "That take is no longer on disk.";
// Stands in for the title in the delete question when the take has none. The message after the
// move uses the slug instead.
inline constexpr const char* thisTake = "this take";
// Joined around the title. A take called Solo gives: Remove Solo from this Mac? The space at the
// end here and the one at the start of removeAskEnd keep the title apart.
inline constexpr const char* removeAsk = "Remove ";
inline constexpr const char* removeAskEnd = " from this Mac? It goes to the Trash, so you can put it back.";
// Built the same way once the move has worked, so Solo gives: Moved Solo to the Trash.
inline constexpr const char* moved = "Moved ";
inline constexpr const char* movedEnd = " to the Trash.";
// Follows the uploader's own status text when uploads are blocked, hence the two spaces at the
// start.
inline constexpr const char* safeInTakes = "  Your takes are safe in ~/Music/Veltrane/Takes.";
// Shown when no take waits for approval but the upload view still lists takes. With an empty list
// allUploaded is shown.
inline constexpr const char* waiting = "Waiting.";
inline constexpr const char* allUploaded = "Everything approved has uploaded.";
// The hint on an approved take that has no upload row yet. A take not approved gets localOnly.
inline constexpr const char* waitingToUpload = "Waiting to upload";
inline constexpr const char* localOnly = "On this machine only \xe2\x80\x94 play it back, then approve";
// Added to either hint when the trim start or end is above zero, so it brings its own spacing.
inline constexpr const char* trimmed = "  \xc2\xb7  trimmed";
// The three badges go to drawText as plain char pointers without utf8(), so they must stay ASCII.
inline constexpr const char* aborted = "ABORTED";
inline constexpr const char* approved = "APPROVED";
inline constexpr const char* notSent = "NOT SENT";
} // namespace veltrane::recording::ui::recordtext
