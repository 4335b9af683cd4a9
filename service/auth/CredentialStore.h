#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace veltrane::auth
{
// The operating system's store of secrets, one entry per target name. Implementations fail fast rather than wait:
// a store that cannot be reached reads as empty and refuses writes.
class CredentialBackend
{
public:
    virtual ~CredentialBackend() = default;
    // True when the value was written, replacing any entry of that target.
    virtual bool write(const juce::String& target, const juce::String& value) = 0;
    // The stored value, or the empty text when there is none or the store cannot be read.
    virtual juce::String read(const juce::String& target) = 0;
    // True when no entry of that target is left, also when there was none.
    virtual bool erase(const juce::String& target) = 0;
};

// The largest value the store keeps, in UTF-8 bytes.
constexpr int maxCredentialBytes = 2560;

// "com.zorqlabs.Veltrane:" followed by the key: the name every entry is stored and found under.
juce::String credentialTarget(const juce::String& key);

bool storeCredential(const juce::String& key, const juce::String& value);
juce::String loadCredential(const juce::String& key);
bool removeCredential(const juce::String& key);

// The back end behind the three functions, for the whole process; the Secret Service unless replaced. Returns the
// one it replaces. Tests put an in-memory store here so that they never reach a real keyring.
std::shared_ptr<CredentialBackend> setCredentialBackend(std::shared_ptr<CredentialBackend> backend);
std::shared_ptr<CredentialBackend> currentCredentialBackend();
} // namespace veltrane::auth
