/*
 * Offers a newer release to the editor, from the settings file at once and from the service after
 * a delay. editorAttached starts both paths: it posts offerCached and, the first time only,
 * schedules beginCheck, whose request ends in handleReply. A usable reply is written to the
 * settings before the callback is told. Delayed callbacks carry a copy of the alive token and
 * touch the checker only while it is true, which relies on them and the destructor running on the
 * message thread.
 */
#include "service/api/UpdateChecker.h"

#include "service/api/ApiClient.h"
#include "service/api/ServiceAddress.h"
#include "service/api/Versions.h"

#include <juce_events/juce_events.h>

namespace veltrane::api
{
namespace
{
bool checkDisabled()
{
    return juce::SystemStats::getEnvironmentVariable("VELTRANE_DISABLE_UPDATE_CHECK", {}).trim() == "1";
}

UpdateCheckSettings::KnownRelease toKnown(const UpdateChecker::Release& r) { return { r.version, r.pageUrl, r.mandatory }; }
} // namespace

UpdateChecker::UpdateChecker() : UpdateChecker(Options {}) {}

// settings reads options, not the moved-from o, so options must stay declared before settings in
// the class.
UpdateChecker::UpdateChecker(Options o) : options(std::move(o)), settings(options.settingsFile) {}

UpdateChecker::~UpdateChecker()
{
    // The token is cleared first, so a callback still queued or set off by the cancelling finds it
    // false and leaves the checker alone.
    alive->store(false);
    if (client != nullptr)
    {
        client->cancelAll();
        client.reset();
    }
    onReleaseAvailable = nullptr;
}

juce::String UpdateChecker::platformName()
{
#if JUCE_WINDOWS
    return "win";
#elif JUCE_MAC
    return "mac";
#else
    return "linux";
#endif
}

juce::int64 UpdateChecker::now() const
{
    return options.nowMs ? options.nowMs() : juce::Time::currentTimeMillis();
}

void UpdateChecker::editorAttached()
{
    if (checkDisabled())
        return;

    // The file is read only while no release is cached, so later editors reuse the one in memory.
    if (! hasCachedRelease)
        if (const auto known = settings.releaseToOffer(runningVersion()))
        {
            cached = { known->version, known->pageUrl, known->mandatory };
            hasCachedRelease = true;
        }

    // Posted rather than called directly, so the callback doesn't run inside editorAttached.
    // offerCached tests the callback again because the editor may have cleared it by then.
    if (hasCachedRelease && onReleaseAvailable)
        juce::MessageManager::callAsync([this, token = alive] {
            if (token->load())
                offerCached();
        });

    // exchange returns the previous value, so only the first call gets through and later editors
    // add no further check.
    if (! checkScheduled.exchange(true))
        juce::Timer::callAfterDelay(juce::jmax(1, options.checkDelayMs), [this, token = alive] {
            if (token->load())
                beginCheck();
        });
}

void UpdateChecker::offerCached()
{
    if (hasCachedRelease && onReleaseAvailable)
        onReleaseAvailable(cached);
}

void UpdateChecker::beginCheck()
{
    ++checksRunCount;
    const auto last = settings.lastCheckedAtMs();
    const auto current = now();
    // A check answered 86399999 ms ago is not due, one from 86400000 ms ago is. A missing time
    // counts as due, and so does one in the future, which would otherwise block checks until the
    // clock caught up.
    const bool due = last <= 0 || last > current || current - last >= checkIntervalMs;
    if (! due)
        return;

    if (client == nullptr)
        client = std::make_unique<ApiClient>();
    const auto url = apiUrl("/api/release/latest")
                         .withParameter("platform", platformName())
                         .withParameter("current", runningVersion());
    ++requestsSentCount;
    client->getJson(
        url,
        [this, token = alive](Response response) {
            if (token->load())
                handleReply(response);
        },
        {}, requestTimeoutMs);
}

void UpdateChecker::handleReply(const Response& response)
{
    ++repliesHandledCount;
    // A failed or unusable reply is not recorded, so the last check time stays and the next
    // checker may ask again.
    if (! response.succeeded() || ! response.json.isObject() || response.json.isArray())
        return;

    Release release;
    release.version = response.json.getProperty("version", {}).toString().trim();
    release.pageUrl = response.json.getProperty("pageUrl", {}).toString().trim();
    // A page the browser opener would refuse makes the reply unusable, like a missing one.
    if (release.version.isEmpty() || ! UpdateCheckSettings::isOfferablePage(release.pageUrl))
        return;

    // The same version, an older one or a text that is no version all count as no newer release.
    // The check is still recorded, and any stored release is removed.
    if (compareVersions(release.version, runningVersion()) != 1)
    {
        persistRelease(std::nullopt);
        return;
    }
    const auto minimum = response.json.getProperty("minSupported", {}).toString().trim();
    // Running 1.5.3 with a minimum of 1.6.0 compares as -1 and makes the release mandatory; a
    // minimum of 1.5.0, or one that is missing or unreadable, doesn't.
    release.mandatory = minimum.isNotEmpty() && compareVersions(runningVersion(), minimum) == -1;
    persistRelease(release);

    // A dismissed release is stored above but not announced; only a version newer than the
    // dismissed one reaches the editor.
    const auto dismissed = settings.dismissedVersion();
    if (dismissed.isEmpty() || compareVersions(release.version, dismissed) == 1)
    {
        cached = release;
        hasCachedRelease = true;
        if (onReleaseAvailable)
            onReleaseAvailable(cached);
    }
}

void UpdateChecker::persistRelease(const std::optional<Release>& release)
{
    settings.recordCheck(now(), release ? std::optional(toKnown(*release)) : std::nullopt);
}
} // namespace veltrane::api
