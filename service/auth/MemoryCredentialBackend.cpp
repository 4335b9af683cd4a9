/*
 * Keeps the entries in a map behind one mutex, so several threads can share it. Lookups return
 * copies, so nothing a caller holds points into the map once the lock is released. A missing
 * target reads as empty text, just like an entry with an empty value; contains() tells the two
 * apart.
 */
#include "service/auth/MemoryCredentialBackend.h"

namespace veltrane::auth
{
bool MemoryCredentialBackend::write(const juce::String& target, const juce::String& value)
{
    const std::lock_guard<std::mutex> guard(lock);
    values[target] = value;
    return true;
}

juce::String MemoryCredentialBackend::read(const juce::String& target)
{
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = values.find(target);
    return found == values.end() ? juce::String() : found->second;
}

bool MemoryCredentialBackend::erase(const juce::String& target)
{
    const std::lock_guard<std::mutex> guard(lock);
    values.erase(target);
    return true;
}

bool MemoryCredentialBackend::contains(const juce::String& target) const
{
    const std::lock_guard<std::mutex> guard(lock);
    return values.count(target) != 0;
}

std::map<juce::String, juce::String> MemoryCredentialBackend::entries() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return values;
}
} // namespace veltrane::auth
