#pragma once

#include "service/auth/CredentialStore.h"

#include <atomic>
#include <cstdint>

namespace veltrane::auth
{
// The freedesktop Secret Service through libsecret: one item per target name in the default collection, found by
// its "target" attribute and labelled with the same name, so `secret-tool lookup target <name>` finds it too.
// Without a session bus nothing is attempted; a service that does not answer in time is given up, and left alone
// for a while, so a locked keyring or a prompt nobody answers never holds up the caller for long.
class SecretServiceBackend : public CredentialBackend
{
public:
    bool write(const juce::String& target, const juce::String& value) override;
    juce::String read(const juce::String& target) override;
    bool erase(const juce::String& target) override;

    // Whether a session bus is there to ask at all (an address in the environment, or the user's bus socket).
    static bool sessionBusAvailable();

private:
    bool mayTry() const;
    void noteTimeout();

    std::atomic<std::int64_t> restAfterTimeoutUntilMs { 0 };
};
} // namespace veltrane::auth
