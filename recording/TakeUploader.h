#pragma once

#include "recording/TakeManifest.h"
#include "recording/UploadStatus.h"

#include <JuceHeader.h>

#include <functional>
#include <memory>
#include <vector>

namespace veltrane::api
{
class ApiClient;
struct Response;
} // namespace veltrane::api

namespace veltrane::auth
{
class DeviceAuth;
} // namespace veltrane::auth

namespace veltrane::recording
{
// Sends approved takes to the web service, one take at a time and one request at a time: create the take, then for
// each file ask for an upload address, send the file there and commit it, then complete the take. Each committed
// file is marked uploaded in the take's take.json, so later rebuilds of the queue skip it. Nothing is sent while the
// accepting switch is off, as it is at construction. Message thread only; the timer only waits before a retry (or,
// while the account is not linked, before looking again).
class TakeUploader : public juce::Timer
{
public:
    enum class Status : int
    {
        idle = 0,
        working = 1,
        blocked = 2,
    };

    enum class Step : int
    {
        create = 0,
        requestUploadUrl = 1,
        uploadFile = 2,
        commitFile = 3,
        complete = 4,
    };

    using FileState = UploadFileState;
    using FileStatus = UploadFileStatus;
    using TakeStatus = UploadTakeStatus;

    // How long a step waits at the account gate before it looks again while no account is linked.
    static constexpr int accountPollMs = 2000;

    TakeUploader(api::ApiClient& client, auth::DeviceAuth& auth);
    ~TakeUploader() override;

    TakeUploader(const TakeUploader&) = delete;
    TakeUploader& operator=(const TakeUploader&) = delete;

    std::function<void()> onChanged;

    void setAccepting(bool shouldAccept);
    bool isAccepting() const { return accepting; }

    // Rebuilds the queue and the status rows from the take library and starts the first take when none is being
    // uploaded. Does nothing while not accepting or blocked.
    void queueApprovedTakes();
    // The record dialog's "Retry uploads": a blocked status back to idle, then the rebuild.
    void retryUploads();

    Status getStatus() const { return status; }
    const juce::String& getStatusText() const { return statusText; }
    std::vector<TakeStatus> getTakeStatuses() const { return takeStatuses; }
    const std::vector<TakeManifest>& getQueue() const { return queue; }
    bool hasJob() const { return job != nullptr; }
    Step getStep() const { return step; }

    // Seams for tests: every retry wait is multiplied by this (the unscaled wait is still what getLastRetryDelayMs
    // reports), and the folders the uploader reads takes from and stages copies in.
    double retryDelayScale = 1.0;
    int getLastRetryDelayMs() const { return lastRetryDelayMs; }
    // How often the current step was rescheduled; 0 without a job.
    int getRetries() const;
    std::function<juce::File()> takesRootFolder;
    std::function<juce::File()> stagingRootFolder;

    void timerCallback() override;

private:
    struct Job;
    struct Sentinel
    {
    };

    void startNext();
    void beginJob(std::unique_ptr<Job> next);
    void advance();
    void send();
    void reportFile(FileState state, const juce::String& message);
    juce::String currentRole() const;
    juce::String currentFile() const;
    void failJob(const juce::String& text);
    void deleteStaging();
    void handleFailure(const api::Response& response);
    void scheduleRetry();
    void giveUp(const juce::String& text);
    void block(const juce::String& text);
    void stageTrimmedCopies(std::unique_ptr<Job> next, double inSeconds, double outSeconds, bool trim,
                            const juce::String& reason);
    void uploadUntrimmed(std::unique_ptr<Job> next, const juce::String& reason);

    void onStepReply(Step sentStep, const api::Response& response);
    void onUploadUrlReply(const api::Response& response);
    void onCommitReply(const juce::String& takeId);
    void onCompleteConflict(const api::Response& response);
    void moveToNextFile();
    juce::File libraryRoot() const;
    juce::File stagingRoot() const;

    api::ApiClient& client;
    auth::DeviceAuth& auth;
    bool accepting = false;
    Status status = Status::idle;
    juce::String statusText;
    std::vector<TakeManifest> queue;
    std::vector<TakeStatus> takeStatuses;
    std::unique_ptr<Job> job;
    Step step = Step::create;
    // Blocked at the account gate with the job kept: a linked account lets it go on.
    bool waitingForAccount = false;
    int lastRetryDelayMs = 0;
    std::shared_ptr<Sentinel> sentinel = std::make_shared<Sentinel>();

    JUCE_LEAK_DETECTOR(TakeUploader)
};
} // namespace veltrane::recording
