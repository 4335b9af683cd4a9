/*
 * Keeps the outcome of release checks in a small XML properties file that several running
 * instances share. Reads and writes go through access, which opens the file anew under a
 * cross-process lock, so values saved by another instance are seen. recordCheck stores when a
 * check was answered and what it found, dismissVersion stores what the user declined, and
 * releaseToOffer weighs both against the running version.
 */
#include "service/api/UpdateCheckSettings.h"

#include "service/api/AppFolders.h"
#include "service/api/Versions.h"

namespace veltrane::api
{
namespace
{
constexpr const char* lastCheckedKey = "lastCheckedAtMs";
constexpr const char* versionKey = "lastKnownVersion";
constexpr const char* pageUrlKey = "lastKnownPageUrl";
constexpr const char* mandatoryKey = "lastKnownMandatory";
constexpr const char* dismissedKey = "dismissedVersion";

juce::PropertiesFile::Options fileOptions()
{
    juce::PropertiesFile::Options options;
    // The names stay empty because the file is passed to PropertiesFile directly; they serve only
    // to work out a default location.
    options.applicationName = {};
    options.filenameSuffix = {};
    options.folderName = {};
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 0; // every change is saved at once, inside the lock
    // access holds its own lock around load, use and save together, so another instance can't
    // write between the load and the save.
    options.processLock = nullptr;
    return options;
}
} // namespace

UpdateCheckSettings::UpdateCheckSettings(juce::File file) : chosenFile(std::move(file)) {}

juce::File UpdateCheckSettings::file() const
{
    return chosenFile != juce::File() ? chosenFile : appDataFolder().getChildFile(fileName);
}

// The reference handed to use is valid only during the call. The inner block destroys the
// properties before the lock is released, and exit is called only when enter succeeded.
void UpdateCheckSettings::access(const std::function<void(juce::PropertiesFile&)>& use) const
{
    juce::InterProcessLock lock(lockName);
    const bool locked = lock.enter(lockWaitMs);
    {
        juce::PropertiesFile properties(file(), fileOptions());
        use(properties);
        // Writes only when a value changed, so a plain read leaves the file alone.
        properties.saveIfNeeded();
    }
    if (locked)
        lock.exit();
}

juce::int64 UpdateCheckSettings::lastCheckedAtMs() const
{
    juce::int64 value = 0;
    access([&](juce::PropertiesFile& p) {
        const auto text = p.getValue(lastCheckedKey).trimStart();
        // Only leading digits count; a sign or any other start reads as 0, which makes the check due.
        value = text.isNotEmpty() && juce::CharacterFunctions::isDigit(text[0]) ? text.getLargeIntValue() : 0;
    });
    return value;
}

namespace
{
std::optional<UpdateCheckSettings::KnownRelease> readKnownRelease(juce::PropertiesFile& p)
{
    UpdateCheckSettings::KnownRelease r { p.getValue(versionKey).trim(), p.getValue(pageUrlKey).trim(),
                                          p.getBoolValue(mandatoryKey, false) };
    if (r.version.isEmpty() || r.pageUrl.isEmpty())
        return std::nullopt;
    return r;
}
} // namespace

bool UpdateCheckSettings::isOfferablePage(const juce::String& pageUrl)
{
    return pageUrl.trim().startsWithIgnoreCase("https://") && pageUrl.trim().length() > 8;
}

std::optional<UpdateCheckSettings::KnownRelease> UpdateCheckSettings::knownRelease() const
{
    std::optional<KnownRelease> release;
    access([&](juce::PropertiesFile& p) { release = readKnownRelease(p); });
    return release;
}

std::optional<UpdateCheckSettings::KnownRelease> UpdateCheckSettings::releaseToOffer(const juce::String& current) const
{
    std::optional<KnownRelease> release;
    // Release and dismissal are read in one access, so both come from the same state of the file.
    access([&](juce::PropertiesFile& p) {
        release = readKnownRelease(p);
        if (! release || compareVersions(release->version, current) != 1 || ! isOfferablePage(release->pageUrl))
        {
            release.reset();
            return;
        }
        const auto dismissed = p.getValue(dismissedKey);
        // With 1.5.3 running and 1.6.0 dismissed, a recorded 1.6.0 is withheld and 1.6.1 is
        // offered. A dismissed text that is no version compares as equal and withholds the release
        // as well.
        if (dismissed.isNotEmpty() && compareVersions(release->version, dismissed) != 1)
            release.reset();
    });
    return release;
}

juce::String UpdateCheckSettings::dismissedVersion() const
{
    juce::String version;
    access([&](juce::PropertiesFile& p) { version = p.getValue(dismissedKey); });
    return version;
}

void UpdateCheckSettings::recordCheck(juce::int64 nowMs, const std::optional<KnownRelease>& release) const
{
    access([&](juce::PropertiesFile& p) {
        // The time is stored whether or not a release was found, since it sets when the next check
        // is due.
        p.setValue(lastCheckedKey, juce::String(nowMs));
        if (release)
        {
            p.setValue(versionKey, release->version);
            p.setValue(pageUrlKey, release->pageUrl);
            p.setValue(mandatoryKey, release->mandatory);
        }
        else
        {
            // Without this, a release recorded earlier would still be offered after the service
            // stopped naming a newer one. The dismissed version is kept.
            p.removeValue(versionKey);
            p.removeValue(pageUrlKey);
            p.removeValue(mandatoryKey);
        }
    });
}

void UpdateCheckSettings::dismissVersion(const juce::String& version) const
{
    access([&](juce::PropertiesFile& p) {
        const auto stored = p.getValue(dismissedKey);
        // Dismissing 1.5.0 when 1.6.0 is stored changes nothing; otherwise 1.6.0 would be offered
        // again.
        if (stored.isEmpty() || compareVersions(version, stored) == 1)
            p.setValue(dismissedKey, version);
    });
}
} // namespace veltrane::api
