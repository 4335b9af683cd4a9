#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace veltrane::auth
{
// The credential-store keys of a linked account, in the order they are read at start-up and removed on unlink.
namespace accountKey
{
inline constexpr const char* accessToken = "access_token";
inline constexpr const char* refreshToken = "refresh_token";
inline constexpr const char* linkedEmail = "linked_email";
inline constexpr const char* accessExpiresAtMs = "access_expires_at_ms";
inline constexpr const char* betaStatus = "beta_status";
inline constexpr const char* deviceId = "device_id";
inline constexpr const char* artistSeat = "artist_seat";

inline constexpr std::array<const char*, 7> all { accessToken,       refreshToken, linkedEmail, accessExpiresAtMs,
                                                  betaStatus,        deviceId,     artistSeat };
} // namespace accountKey

// The account as the credential store holds it: seven texts, empty where an entry is missing.
struct StoredAccount
{
    juce::String accessToken;
    juce::String refreshToken;
    juce::String linkedEmail;
    juce::String accessExpiresAtMs;
    juce::String betaStatus;
    juce::String deviceId;
    juce::String artistSeat;

    // Reads the seven entries, in the order of accountKey::all.
    static StoredAccount load();

    // Enough to count as linked without asking the service: access token, refresh token and expiry.
    bool isComplete() const;
};

// A stored expiry as epoch milliseconds: leading white space and a sign accepted, reading stops at the first
// character that is not a digit, no digits give 0, and a number too large for 64 bits saturates.
juce::int64 parseStoredMilliseconds(const juce::String& text);
} // namespace veltrane::auth
