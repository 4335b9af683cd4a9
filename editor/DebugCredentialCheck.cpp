/*
 * Runs a test entry through the credential store and turns the outcome into message text, passing
 * when all three steps worked.
 */
#include "editor/DebugCredentialCheck.h"

#include "service/auth/CredentialStore.h"

namespace veltrane::debugcredential
{
Result run()
{
    Result result;
    result.stored = auth::storeCredential(key, testValue);
    result.readBack = auth::loadCredential(key);
    // Tried even after a failed read, so that a stored test entry is not left behind.
    result.removed = auth::removeCredential(key);
    return result;
}

juce::String describe(const Result& result)
{
    const auto okOrFail = [](bool ok) { return juce::String(ok ? "ok" : "FAIL"); };
    // The quotes make an empty read visible as a mismatch.
    return juce::String(result.passed() ? "PASS" : "FAIL") + "\n"                        //
           + "store:  " + okOrFail(result.stored) + "\n"                                 //
           + "read:   \"" + result.readBack + "\"" + (result.matched() ? "  (match)" : "  (MISMATCH)") + "\n" //
           + "delete: " + okOrFail(result.removed);
}
} // namespace veltrane::debugcredential
