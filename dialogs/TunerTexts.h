/*
 * Holds the tuner's wording as constants; non-ASCII characters are UTF-8 byte escapes and need
 * decoding as such.
 */
#pragma once

// The tuner dialog's texts, as UTF-8.
namespace veltrane::tuner::tunertext
{
inline constexpr const char* heading = "TUNER";
inline constexpr const char* subtitle = "Chromatic \xc2\xb7 A4 = 440 Hz";
inline constexpr const char* idle = "Play a string";
inline constexpr const char* inTune = "IN TUNE";
// Starts with a space, as the Hz unit does, because it is appended straight to a number.
inline constexpr const char* cents = " cents";
inline constexpr const char* hz = " Hz";
inline constexpr const char* targetSeparator = "   \xc2\xb7   target ";
inline constexpr const char* muted = "\xe2\x97\x8f Muted \xe2\x80\x94 the tuner still hears your guitar";
inline constexpr const char* listening = "Listening to your selected input, ahead of the amp";
} // namespace veltrane::tuner::tunertext
