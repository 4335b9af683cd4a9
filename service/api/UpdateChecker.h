#pragma once

#include "service/api/Response.h"
#include "service/api/UpdateCheckSettings.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace veltrane::api
{
class ApiClient;

// Tells the editor that a newer release exists. At most once a day per user, some seconds after a processor's first
// editor opens, it asks the service; what it learns goes into the shared settings file, so a known release is shown
// at once by any editor. Message thread only.
class UpdateChecker
{
public:
    struct Release
    {
        juce::String version;
        juce::String pageUrl;
        bool mandatory = false;
    };

    // Seams for tests; the defaults are the real clock, the real delay and the file in the application folder.
    struct Options
    {
        std::function<juce::int64()> nowMs; // epoch milliseconds; the wall clock when empty
        int checkDelayMs = 8000;
        juce::File settingsFile;
    };

    static constexpr juce::int64 checkIntervalMs = 86400000; // once a day
    static constexpr int requestTimeoutMs = 10000;

    UpdateChecker();
    explicit UpdateChecker(Options options);
    ~UpdateChecker();

    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // Called right after each editor is built: offers the known release to it, and schedules the one network check
    // of this checker. Does nothing when VELTRANE_DISABLE_UPDATE_CHECK is "1".
    void editorAttached();

    // Set and cleared by the editor; called on the message thread only.
    std::function<void(const Release&)> onReleaseAvailable;

    // The platform name the release check sends for the program as built.
    static juce::String platformName();

    // How far the check has got, for tests: scheduled checks that ran, requests sent, replies handled.
    int checksRun() const { return checksRunCount; }
    int requestsSent() const { return requestsSentCount; }
    int repliesHandled() const { return repliesHandledCount; }

private:
    void beginCheck();
    void handleReply(const Response& response);
    void persistRelease(const std::optional<Release>& release);
    void offerCached();
    juce::int64 now() const;

    Options options;
    UpdateCheckSettings settings;
    std::atomic<bool> checkScheduled { false };
    Release cached;
    bool hasCachedRelease = false;
    std::unique_ptr<ApiClient> client;
    int checksRunCount = 0;
    int requestsSentCount = 0;
    int repliesHandledCount = 0;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
};
} // namespace veltrane::api
