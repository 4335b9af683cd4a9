/*
 * Holds the header's wording as plain character constants, shared by the code that builds and
 * restyles its buttons. Symbols outside ASCII are spelled as UTF-8 bytes, and the header passes
 * those texts through utf8 before showing them. Several plain texts skip that step, so adding a
 * symbol to one means converting it where it is used too.
 */
#pragma once

// The header's texts and tooltips; the editor content restyles the REC button with the same ones.
namespace veltrane::headertext
{
inline constexpr const char* presetCaption = "PRESET";
inline constexpr const char* noPreset = "No preset loaded";
inline constexpr const char* clear = "Clear";
inline constexpr const char* inputCaption = "INPUT";
inline constexpr const char* settings = "\xe2\x9a\x99"; // ⚙
// Drawn directly without utf8, so it has to stay ASCII.
inline constexpr const char* title = "Veltrane";
inline constexpr const char* maker = "ZORQ LABS";

inline constexpr const char* muted = "\xe2\x97\x8f MUTED"; // ● MUTED
// The space after the dash matters: a hex escape swallows following hex digits, so the c of click
// would join it.
inline constexpr const char* mutedTip = "Input is muted \xe2\x80\x94 click to go live";
inline constexpr const char* live = "\xe2\x97\x8f Input Live";
inline constexpr const char* liveTip = "Input is live \xe2\x80\x94 click to mute";
inline constexpr const char* liveRecordingTip = "Input is live \xe2\x80\x94 stop the take before muting";
// Replaces the mute button's text for 1.8 seconds and is set without utf8.
inline constexpr const char* refusal = "Stop the take first";
inline constexpr const char* refusalTip =
    "A take is recording \xe2\x80\x94 muting now would write silent stems. Stop the take first.";

inline constexpr const char* rec = "\xe2\x97\x8f REC";
inline constexpr const char* recTip = "Record a take (dry, wet and backing stems)";
inline constexpr const char* recording = "\xe2\x97\x8f RECORDING";
inline constexpr const char* recordingTip = "A take is recording \xe2\x80\x94 click to open the take panel";

inline constexpr const char* tuner = "TUNER";
inline constexpr const char* tunerTip = "Chromatic tuner \xe2\x80\x94 works even while the input is muted";
inline constexpr const char* saveTone = "SAVE TONE";
inline constexpr const char* saveToneTip = "Save these settings to your Veltrane library";
inline constexpr const char* updateTip = "A newer version of Veltrane is available";
inline constexpr const char* dismiss = "\xc3\x97"; // ×
inline constexpr const char* dismissTip = "Dismiss \xe2\x80\x94 don't remind me about this version";
} // namespace veltrane::headertext
