/*
 * Sends the store, load and remove calls to one back end shared by the whole process. The back end
 * sits in a mutex-guarded slot and is created on first use, unless one was put there before. Keys
 * and value sizes are checked here, and a back end is handed the full target name. The lock covers
 * picking the back end, not the call into it, so a slow keyring does not block a swap.
 */
#include "service/auth/CredentialStore.h"

#include "service/auth/SecretServiceBackend.h"

#include <mutex>

namespace veltrane::auth
{
namespace
{
struct BackendSlot
{
    std::mutex lock;
    std::shared_ptr<CredentialBackend> backend;
};

BackendSlot& slot()
{
    static BackendSlot instance;
    return instance;
}

// Counts bytes, not characters: 2560 ASCII letters fit, but 1281 two-byte letters make 2562 and
// are refused.
bool isUsableValue(const juce::String& value) { return static_cast<int>(value.getNumBytesAsUTF8()) <= maxCredentialBytes; }
} // namespace

juce::String credentialTarget(const juce::String& key) { return "com.zorqlabs.Veltrane:" + key; }

std::shared_ptr<CredentialBackend> setCredentialBackend(std::shared_ptr<CredentialBackend> backend)
{
    auto& s = slot();
    const std::lock_guard<std::mutex> guard(s.lock);
    // After the swap the parameter holds the previous back end, null if none was in use yet.
    // Passing null makes the next use create a Secret Service one.
    std::swap(s.backend, backend);
    return backend;
}

std::shared_ptr<CredentialBackend> currentCredentialBackend()
{
    auto& s = slot();
    const std::lock_guard<std::mutex> guard(s.lock);
    if (s.backend == nullptr)
        s.backend = std::make_shared<SecretServiceBackend>();
    return s.backend;
}

bool storeCredential(const juce::String& key, const juce::String& value)
{
    if (key.isEmpty() || !isUsableValue(value))
        return false;
    return currentCredentialBackend()->write(credentialTarget(key), value);
}

juce::String loadCredential(const juce::String& key)
{
    if (key.isEmpty())
        return {};
    return currentCredentialBackend()->read(credentialTarget(key));
}

bool removeCredential(const juce::String& key)
{
    if (key.isEmpty())
        return false;
    return currentCredentialBackend()->erase(credentialTarget(key));
}
} // namespace veltrane::auth
