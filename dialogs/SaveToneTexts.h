/*
 * Keeps the dialog's wording in one place as plain constants with no logic. Characters outside
 * ASCII are spelled as UTF-8 byte escapes, so those texts need decoding as UTF-8 when they become
 * a juce::String.
 */
#pragma once

// The save-tone dialog's texts, as UTF-8.
namespace veltrane::ui::savetonetext
{
inline constexpr const char* heading = "SAVE TONE";
inline constexpr const char* subtitle = "Save every knob exactly as it is now to your Veltrane library";
inline constexpr const char* titleCaption = "TITLE";
inline constexpr const char* descriptionCaption = "DESCRIPTION (OPTIONAL)";
inline constexpr const char* publicNote = "Public tones can be shared with other Veltrane users.";
inline constexpr const char* titlePlaceholder = "Name this tone";
inline constexpr const char* descriptionPlaceholder = "What is it for? Which song, which part\xe2\x80\xa6";
inline constexpr const char* publicToggle = "Make this tone public";
// One character in three bytes, so the byte length is not the character count.
inline constexpr const char* close = "\xe2\x9c\x95";
inline constexpr const char* cancel = "Cancel";
inline constexpr const char* save = "Save Tone";

inline constexpr const char* linkHint = "Link your account (settings gear) to save tones.";
inline constexpr const char* noTitle = "Give the tone a name first.";
// The space after \x94 also ends the escape. A hex escape takes in every hex digit that follows,
// so a letter from a to f placed directly behind it would change the byte.
inline constexpr const char* reconnectFirst = "Reconnecting to your account \xe2\x80\x94 press Save again in a moment.";
inline constexpr const char* saving = "Saving\xe2\x80\xa6";
inline constexpr const char* saved = "Saved to your library.";
inline constexpr const char* reconnecting = "Reconnecting\xe2\x80\xa6";
// The two literals join into one string; the space before the first closing quote keeps "press"
// and "Save" apart.
inline constexpr const char* unreachable = "Couldn't reach the Veltrane service \xe2\x80\x94 check your connection, then press "
                                           "Save again. Nothing you typed was lost.";
inline constexpr const char* forbidden = "Your account can't save tones.";
inline constexpr const char* notSupported = "This Veltrane server can't save tones yet.";
inline constexpr const char* duplicate = "You already have a tone with this name.";
inline constexpr const char* failed = "Save failed. Press Save to try again.";

// Starts with a space so that it can follow a title directly.
inline constexpr const char* customSuffix = " (Custom)";
inline constexpr const char* defaultTitle = "My tone";
} // namespace veltrane::ui::savetonetext
