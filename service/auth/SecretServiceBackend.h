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
    // Long enough for the service to be started on demand, short enough that a stuck keyring cannot freeze a host.
    static constexpr int defaultCallDeadlineMs = 3000;
    // After a call ran out of time the keyring is not asked again for this long.
    static constexpr std::int64_t restAfterTimeoutMs = 30000;

    explicit SecretServiceBackend(int callDeadlineMs = defaultCallDeadlineMs);

    bool write(const juce::String& target, const juce::String& value) override;
    juce::String read(const juce::String& target) override;
    bool erase(const juce::String& target) override;

    // Whether a session bus is there to ask at all (an address in the environment, or the user's bus socket).
    static bool sessionBusAvailable();

private:
    bool mayTry() const;
    void noteTimeout();

    const int deadlineMs;
    std::atomic<std::int64_t> restAfterTimeoutUntilMs { 0 };
};
} // namespace veltrane::auth
