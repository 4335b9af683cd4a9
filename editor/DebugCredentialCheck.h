#pragma once

#include <juce_core/juce_core.h>

namespace veltrane::debugcredential
{
inline constexpr const char* title = "Debug: Keychain round-trip";
inline constexpr const char* key = "veltrane_test";
inline constexpr const char* testValue = "hello";

// What one store, read and delete cycle gave; each step ran whatever the earlier ones gave.
struct Result
{
    bool stored = false;
    juce::String readBack;
    bool removed = false;

    bool matched() const { return readBack == testValue; }
    bool passed() const { return stored && matched() && removed; }
};

// Stores the test value under the test key in the credential store, reads it back and deletes it.
Result run();

// The four lines of the message box.
juce::String describe(const Result& result);
} // namespace veltrane::debugcredential
