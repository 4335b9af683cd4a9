#pragma once

#include "service/auth/CredentialStore.h"

#include <map>
#include <mutex>

namespace veltrane::auth
{
// Entries kept in this process only: the store for tests, and for anything that must not reach the keyring.
class MemoryCredentialBackend : public CredentialBackend
{
public:
    bool write(const juce::String& target, const juce::String& value) override;
    juce::String read(const juce::String& target) override;
    bool erase(const juce::String& target) override;

    bool contains(const juce::String& target) const;
    std::map<juce::String, juce::String> entries() const;

private:
    mutable std::mutex lock;
    std::map<juce::String, juce::String> values;
};
} // namespace veltrane::auth
