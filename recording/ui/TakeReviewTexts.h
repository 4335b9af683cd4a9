/*
 * Keeps the wording in one place as compile-time constants. Characters outside ASCII are written
 * as UTF-8 bytes in hex escapes, so the result doesn't depend on how the compiler reads the
 * source. A const char* carries no encoding, so whoever shows a text must decode it as UTF-8;
 * juce::String's plain const char* constructor expects ASCII.
 */
#pragma once

// The review dialog's own texts, as the user reads them (UTF-8).
namespace veltrane::recording::ui::reviewText
{
inline constexpr const char* heading = "REVIEW TAKE";
// The three escapes form one character, the dash U+2014. A hex escape swallows every hex digit
// that follows it, so the space behind it matters: a letter from a to f in that place would become
// part of the number.
inline constexpr const char* noPicture = "No video for this take \xe2\x80\x94 listening only";
inline constexpr const char* play = "\xe2\x96\xb6 Play";
inline constexpr const char* pause = "\xe2\x9d\x9a\xe2\x9d\x9a Pause";
inline constexpr const char* rewind = "\xe2\x8f\xae";
inline constexpr const char* approve = "Approve & upload";
inline constexpr const char* queued = "Queued for upload";
inline constexpr const char* deleteLabel = "Delete\xe2\x80\xa6";
inline constexpr const char* moveToTrash = "Move to Trash";
inline constexpr const char* keepIt = "Keep it";
// Makes the same promise as deleteTip in other words, so a change in what deletion does has to
// reach both.
inline constexpr const char* deleteConfirm =
    "Removes this take from this Mac \xe2\x80\x94 it goes to the Trash, so you can put it back.";
inline constexpr const char* uploadedCopies =
    "Copies already uploaded stay with your account \xe2\x80\x94 manage them from your content page on the web site.";
inline constexpr const char* waitingToUpload = "Waiting to upload";
inline constexpr const char* localOnly = "On this machine only \xe2\x80\x94 nothing has been sent";

inline constexpr const char* saveNotesFailed = "Couldn't save the title and notes to take.json.";
inline constexpr const char* saveMixFailed = "Couldn't save the suggested mix to take.json.";
inline constexpr const char* approveFailed = "Couldn't mark that take for upload.";
// Begins with a space and a dash because it is the tail of a sentence; the text in front must come
// without a full stop.
inline constexpr const char* onlyComplete = " \xe2\x80\x94 only complete takes upload.";
inline constexpr const char* outBeforeIn = "The out point has to come after the in point.";
inline constexpr const char* noTake = "There's no take open.";
inline constexpr const char* stopRecordingFirst = "Stop the take that's recording first.";
inline constexpr const char* uploadingNow = "That take is uploading right now \xe2\x80\x94 try again in a moment.";
inline constexpr const char* inQueue = "That take is in the upload queue \xe2\x80\x94 try again in a moment.";
inline constexpr const char* goneFromDisk = "That take is no longer on disk.";

// The compiler joins neighbouring literals with nothing between them, so the first piece ends in
// its own space; without it the tip would read "track,exactly".
inline constexpr const char* playTip = "Play the take back \xe2\x80\x94 your performance mixed with the backing track, "
                                       "exactly as it was recorded, with the picture held in step with it.";
// Names two start points, the take's beginning for the jump and the in point for playback, so it
// must change with either.
inline constexpr const char* rewindTip =
    "Jump to the very start of the take, before the count-in. Playback opens at the trim in-point instead.";
inline constexpr const char* setInTip =
    "Start the upload at the playhead \xe2\x80\x94 use it to cut the count-in off the front. You can also drag the "
    "handle on the bar. Your original recording is never changed.";
inline constexpr const char* setOutTip =
    "End the upload at the playhead \xe2\x80\x94 use it to cut off reaching for the mouse.";
inline constexpr const char* wholeTakeTip = "Forget the trim and upload the take end to end.";
inline constexpr const char* wetTip =
    "How loud your guitar sits against the backing track while you listen. It doesn't change the file.";
inline constexpr const char* backingTip =
    "How loud the backing track sits against you while you listen. It doesn't change the file.";
inline constexpr const char* mixNote = "A suggestion, not a mix \xe2\x80\x94 the editor sees these numbers; the "
                                       "uploaded stems stay full level.";
inline constexpr const char* deleteTip =
    "Removes this take from this Mac. It goes to the Trash, so you can put it back.";
inline constexpr const char* approveTip =
    "Send this take to Zorq Labs. Nothing leaves this machine until you press this, for each take.";
inline constexpr const char* titlePlaceholder = "Song or section name";
inline constexpr const char* notesPlaceholder = "Anything the editor should know \xe2\x80\x94 \"best chorus\", "
                                                "\"flubbed bar 12\", \"use this one\"\xe2\x80\xa6";
} // namespace veltrane::recording::ui::reviewText
