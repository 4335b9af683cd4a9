#include "service/auth/StoredAccount.h"

#include "service/auth/CredentialStore.h"

#include <limits>

namespace veltrane::auth
{
StoredAccount StoredAccount::load()
{
    StoredAccount stored;
    juce::String* fields[] = { &stored.accessToken, &stored.refreshToken, &stored.linkedEmail,
                               &stored.accessExpiresAtMs, &stored.betaStatus, &stored.deviceId, &stored.artistSeat };
    static_assert(std::size(fields) == accountKey::all.size());
    for (std::size_t i = 0; i < accountKey::all.size(); ++i)
        *fields[i] = loadCredential(accountKey::all[i]);
    return stored;
}

bool StoredAccount::isComplete() const
{
    return accessToken.isNotEmpty() && refreshToken.isNotEmpty() && accessExpiresAtMs.isNotEmpty();
}

juce::int64 parseStoredMilliseconds(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace(*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    constexpr auto most = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;
    for (; juce::CharacterFunctions::isDigit(*p); ++p)
    {
        const int digit = static_cast<int>(*p - '0');
        if (value > (most - digit) / 10)
            return negative ? std::numeric_limits<juce::int64>::min() : most;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}
} // namespace veltrane::auth
