#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>

namespace veltrane::api
{
// The release check's settings file "update-check.settings", shared by every instance the user runs. Each access
// opens, reads or writes, and closes the file inside the cross-process lock "VeltraneUpdateCheck"; the lock is
// waited for at most 100 ms, after which the access goes ahead without it.
class UpdateCheckSettings
{
public:
    struct KnownRelease
    {
        juce::String version;
        juce::String pageUrl;
        bool mandatory = false;
    };

    static constexpr const char* fileName = "update-check.settings";
    static constexpr const char* lockName = "VeltraneUpdateCheck";
    static constexpr int lockWaitMs = 100;

    // An empty file means "update-check.settings" in the application folder, found afresh on every access.
    explicit UpdateCheckSettings(juce::File file = {});

    // One locked open, use and close; changes are saved at once.
    void access(const std::function<void(juce::PropertiesFile&)>& use) const;

    // lastCheckedAtMs from its leading digits; 0 when missing or not a number.
    juce::int64 lastCheckedAtMs() const;
    // The recorded release, trimmed; nothing when either text is empty.
    std::optional<KnownRelease> knownRelease() const;
    // In one access: the recorded release when it is newer than current, its page is https and it is newer than
    // the dismissed version (or none is dismissed).
    std::optional<KnownRelease> releaseToOffer(const juce::String& current) const;
    juce::String dismissedVersion() const;

    // Records an answered check at nowMs: the newer release, or (without one) that none exists.
    void recordCheck(juce::int64 nowMs, const std::optional<KnownRelease>& release) const;
    // Stores version as dismissed unless an equal or newer version is stored already.
    void dismissVersion(const juce::String& version) const;

    juce::File file() const;

    // Whether a release's page may be offered: the opener takes only https pages.
    static bool isOfferablePage(const juce::String& pageUrl);

private:
    juce::File chosenFile;
};
} // namespace veltrane::api
