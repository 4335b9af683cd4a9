/*
 * Sends approved takes to the service one at a time, and each take file by file. startNext() picks
 * a take and makes a Job, with cut copies of its stems if a trim was asked for. From there
 * advance() checks the account and send() issues the request for the current step: create the
 * record, then an upload address, the upload and a commit for each file, then complete. Each reply
 * moves the step and calls advance() again, while failures go through handleFailure(). One timer
 * serves both retries and the wait for an account. failJob() ends a job, successful or not, and
 * starts the next.
 */
#include "recording/TakeUploader.h"

#include "recording/ApprovedTakes.h"
#include "recording/TakeLibrary.h"
#include "recording/TakeRecordBody.h"
#include "recording/TrimStaging.h"
#include "recording/UploadFailures.h"
#include "recording/UploadUrl.h"
#include "recording/WavDuration.h"
#include "service/api/ApiClient.h"
#include "service/api/ServiceAddress.h"
#include "service/auth/DeviceAuth.h"

#include <cmath>

namespace veltrane::recording
{
namespace
{
constexpr const char* fileMissing = "file is missing from the take folder";
constexpr const char* linkHint = "Link your account (settings gear) to upload takes.";
// A token needs at least this long left to be used: one that expires in 59999 ms is refreshed
// first, one with 60000 ms is sent.
constexpr juce::int64 tokenMarginMs = 60000;

juce::String uploadingText(const juce::String& title)
{
    return "Uploading " + title + juce::String::fromUTF8("\xe2\x80\xa6");
}
} // namespace

// All that is known about the take being sent. A new job starts from fresh counters, and dropping
// the job is enough to make its pending replies count for nothing.
struct TakeUploader::Job
{
    TakeManifest manifest;
    // The roles still to send, walked by fileIndex; a conflict on completing replaces them with
    // the roles the service asks for.
    juce::StringArray roles;
    int fileIndex = 0;
    juce::String uploadUrl;
    // Counts the waits for the current step and returns to 0 when a step succeeds.
    int retries = 0;
    // Not reset between steps, so a job gets one token refresh after a refused request in its
    // whole life.
    int authRetries = 0;
    bool completeRetried = false;
    juce::File stagingFolder;
    // Parallel to stagedPaths: the same index gives a role and its cut copy.
    juce::StringArray stagedRoles;
    juce::StringArray stagedPaths;
    bool trimRequested = false;
    double stagedTrimStart = 0.0;
    double stagedTrimEnd = 0.0;
    // Set only once the cut copies exist; the take record carries the cut on this flag.
    bool trimStaged = false;
    // Tells this job's replies from those of a job dropped while its request was under way.
    juce::uint64 serial = 0;
};

TakeUploader::TakeUploader(api::ApiClient& c, auth::DeviceAuth& a) : client(c), auth(a) {}

// Resetting the sentinel makes late replies return before they touch this object.
TakeUploader::~TakeUploader()
{
    stopTimer();
    sentinel.reset();
}

int TakeUploader::getRetries() const
{
    return job != nullptr ? job->retries : 0;
}

// A folder function set by the owner wins over the default location; stagingRoot() works the same
// way.
juce::File TakeUploader::libraryRoot() const
{
    return takesRootFolder ? takesRootFolder() : takesRoot();
}

juce::File TakeUploader::stagingRoot() const
{
    return stagingRootFolder ? stagingRootFolder() : pendingTrimRoot();
}

// Turning it on starts nothing by itself; that takes a call to queueApprovedTakes(). Turning it
// off drops the job and the queue and clears a blocked status, without calling onChanged.
void TakeUploader::setAccepting(bool shouldAccept)
{
    if (shouldAccept)
    {
        accepting = true;
        return;
    }
    if (! accepting)
        return;
    accepting = false;
    stopTimer();
    // Must come before job.reset(), as the staging folder is known only through the job.
    deleteStaging();
    job.reset();
    queue.clear();
    waitingForAccount = false;
    status = Status::idle;
    statusText.clear();
}

void TakeUploader::queueApprovedTakes()
{
    if (! accepting || status == Status::blocked)
        return;
    auto waiting = listApprovedTakes(libraryRoot());
    // Built before the list is moved into the queue on the next line. The old rows are passed in
    // along with it.
    takeStatuses = rebuildStatusRows(waiting, takeStatuses);
    queue = std::move(waiting);
    // A running job is left alone. Its take may be queued again here, but startNext() reads the
    // manifest anew and passes over files marked as uploaded.
    if (job == nullptr)
        startNext();
    if (onChanged)
        onChanged();
}

void TakeUploader::retryUploads()
{
    // Clears a block first, because queueApprovedTakes() does nothing while blocked.
    if (status == Status::blocked)
    {
        status = Status::idle;
        statusText.clear();
    }
    queueApprovedTakes();
    // A job held at the account gate is still current, so the rebuild alone would never move it.
    if (job != nullptr && waitingForAccount && accepting)
    {
        stopTimer();
        advance();
    }
}

// Drops the current job and goes through the queue until a take has something to send. Takes that
// cannot be read, are no longer approved or have no file left to send are passed over.
void TakeUploader::startNext()
{
    stopTimer();
    job.reset();
    waitingForAccount = false;
    if (! accepting || status == Status::blocked)
    {
        if (onChanged)
            onChanged();
        return;
    }

    while (true)
    {
        if (queue.empty())
        {
            status = Status::idle;
            statusText.clear();
            if (onChanged)
                onChanged();
            return;
        }
        const auto front = queue.front();
        queue.erase(queue.begin());
        // The queued copy may be out of date by the time its turn comes, so the manifest is read
        // again from disk.
        TakeManifest fresh;
        if (! readTakeManifest(front.folder, fresh))
            continue;

        juce::StringArray roles;
        // A file that is not on disk gets a failed row but does not hold back the others. With dry
        // uploaded, wet on disk and backing gone, only wet is sent.
        for (const auto& entry : fresh.files)
        {
            if (entry.uploaded)
                continue;
            if (takeFileExists(fresh, entry))
                roles.add(entry.role);
            else
                setFileRows(takeStatuses, fresh.takeId, entry.role, FileState::failed, fileMissing);
        }
        if (fresh.uploadState != TakeManifest::UploadState::approved || roles.isEmpty())
            continue;

        // Static and raised before use, so each job has its own number, even across uploaders.
        static juce::uint64 nextSerial = 0;
        auto next = std::make_unique<Job>();
        next->manifest = fresh;
        next->roles = roles;
        next->serial = ++nextSerial;
        // A trim with both ends at 0 cuts nothing, so it takes the plain path without staging.
        next->trimRequested = fresh.trim && (fresh.trim->startSeconds > 0.0 || fresh.trim->endSeconds > 0.0);
        statusText = uploadingText(fresh.title);
        status = Status::working;

        if (! next->trimRequested)
        {
            beginJob(std::move(next));
            return;
        }
        // When a video is still to be sent, the whole take goes uncut, since trimming the stems
        // alone would put them out of step with it.
        const auto video = std::find_if(fresh.files.begin(), fresh.files.end(),
                                        [](const auto& e) { return e.role == "video" && ! e.uploaded; });
        if (video != fresh.files.end() && takeFileExists(fresh, *video))
            stageTrimmedCopies(std::move(next), 0.0, 0.0, false, "video trimming isn't available in this build");
        else
            stageTrimmedCopies(std::move(next), fresh.trim->startSeconds, fresh.trim->endSeconds, true, {});
        return;
    }
}

// Checks again because a listener called during staging may have turned uploads off. This job was
// not yet the current one then, so its staging folder has to be deleted here.
void TakeUploader::beginJob(std::unique_ptr<Job> next)
{
    if (accepting && status != Status::blocked)
    {
        job = std::move(next);
        step = Step::create;
        advance();
        return;
    }
    if (next->stagingFolder.isDirectory())
        next->stagingFolder.deleteRecursively();
    if (onChanged)
        onChanged();
}

// The gate before every request. Without a usable token it either waits for a refresh or shows the
// link hint, and the step stays as it is, so the same request goes out later.
void TakeUploader::advance()
{
    if (job == nullptr)
        return;

    const auto now = auth.nowMs();
    const bool linkedWithToken = auth.getState() == auth::State::linked && auth.getAccessToken().isNotEmpty();
    const auto expiry = auth.getAccessExpiresAtMs();
    // An expiry of 0 counts as not usable, whatever the clock says.
    if (! (linkedWithToken && expiry != 0 && expiry >= now + tokenMarginMs))
    {
        if (linkedWithToken)
            auth.beginRefresh();
        // The account is there but its token is not ready, so the wait uses the retry delays. It
        // also raises job->retries, though it does not test the limit.
        if (auth.hasAccountForRequests())
        {
            waitingForAccount = false;
            scheduleRetry();
            return;
        }
        // The timer comes back here at each poll; without this, listeners would be told the same
        // thing every time.
        const bool alreadyShown = waitingForAccount && status == Status::blocked && statusText == linkHint;
        status = Status::blocked;
        statusText = linkHint;
        // Looks again later, so the take goes on by itself once the account is linked.
        waitingForAccount = true;
        // The scale can round a short delay down to 0, so at least 1 ms is kept.
        startTimer(juce::jmax(1, juce::roundToInt(accountPollMs * retryDelayScale)));
        if (onChanged && ! alreadyShown)
            onChanged();
        return;
    }

    if (waitingForAccount)
    {
        waitingForAccount = false;
        status = Status::working;
        statusText = uploadingText(job->manifest.title);
    }
    send();
}

// Sends the one request that belongs to the current step. The values the replies need are copied
// here, since the job may have changed by the time they arrive.
void TakeUploader::send()
{
    const auto token = auth.getAccessToken();
    const auto takeId = job->manifest.takeId;
    const auto serial = job->serial;
    const auto role = currentRole();
    const auto contentType = uploadContentType(role);
    const auto takePath = "/api/content/takes/" + takeIdSegment(takeId);

    // A reply counts only if the uploader is alive, the job is the same and it still stands at the
    // step that was sent. The sentinel is tested first, before any member is read.
    const auto replyFor = [this, serial, weak = std::weak_ptr<Sentinel>(sentinel)](Step sent) {
        return [this, serial, weak, sent](api::Response response) {
            if (weak.expired() || job == nullptr || job->serial != serial || step != sent)
                return;
            onStepReply(sent, response);
        };
    };

    switch (step)
    {
        case Step::create:
            client.postJson(apiUrl("/api/content/takes"),
                            takeRecordBody(job->manifest, job->roles,
                                           { job->trimStaged, job->stagedTrimStart, job->stagedTrimEnd }),
                            replyFor(Step::create), token);
            return;

        case Step::requestUploadUrl:
            reportFile(FileState::uploading, {});
            client.postJson(apiUrl(takePath + "/files/upload-url"),
                            jsonObject({ { "role", role }, { "content_type", contentType } }),
                            replyFor(Step::requestUploadUrl), token);
            return;

        case Step::uploadFile:
        {
            const auto path = currentFile();
            if (path.isEmpty() || ! juce::File(path).existsAsFile())
            {
                // Only this file fails; the take goes on with the next one, or to completing if it
                // was the last.
                reportFile(FileState::failed, fileMissing);
                moveToNextFile();
                advance();
                return;
            }
            // The address is used as the service gave it: a signed query must reach the storage unchanged.
            client.putFile(juce::URL::createWithoutParsing(job->uploadUrl), juce::File(path), contentType,
                           replyFor(Step::uploadFile));
            return;
        }

        case Step::commitFile:
        {
            auto body = jsonObject({ { "role", role }, { "content_type", contentType } });
            // The length is read from the file actually sent, so a cut copy reports its cut
            // length. If none can be read, the property is left out.
            if (role != "video")
                if (const auto seconds = probeWavDuration(juce::File(currentFile())))
                    body.getDynamicObject()->setProperty("duration_seconds", *seconds);
            // Has its own callback because the commit needs the take id to mark the file in the
            // manifest. The checks are the same as in replyFor.
            client.postJson(apiUrl(takePath + "/files/commit"), body,
                            [this, serial, takeId, weak = std::weak_ptr<Sentinel>(sentinel)](api::Response r) {
                                if (weak.expired() || job == nullptr || job->serial != serial
                                    || step != Step::commitFile)
                                    return;
                                if (r.succeeded())
                                    onCommitReply(takeId);
                                else
                                    handleFailure(r);
                            },
                            token);
            return;
        }

        case Step::complete:
            client.postJson(apiUrl(takePath + "/complete"), jsonObject({}), replyFor(Step::complete), token);
            return;
    }
}

void TakeUploader::onStepReply(Step sent, const api::Response& response)
{
    // Tested before the general failure path, because here a 409 can list roles to send again.
    if (sent == Step::complete && response.status == 409)
    {
        onCompleteConflict(response);
        return;
    }
    if (! response.succeeded())
    {
        handleFailure(response);
        return;
    }
    switch (sent)
    {
        case Step::create:
            job->retries = 0;
            step = Step::requestUploadUrl;
            advance();
            return;
        case Step::requestUploadUrl: onUploadUrlReply(response); return;
        case Step::uploadFile:
            job->retries = 0;
            step = Step::commitFile;
            advance();
            return;
        case Step::commitFile: return; // answered by its own callback
        case Step::complete:
            for (auto& row : takeStatuses)
                if (row.takeId == job->manifest.takeId)
                    row.completed = true;
            // The normal end of a take: the empty text leaves no note, and the call still removes
            // the staging folder and starts the next take.
            failJob({});
            return;
    }
}

void TakeUploader::onUploadUrlReply(const api::Response& response)
{
    const auto& member = response.json.getProperty("upload_url", {});
    // A number or an object in this place counts as no address at all.
    const auto url = member.isString() ? member.toString() : juce::String();
    if (url.isEmpty())
    {
        reportFile(FileState::failed, "server returned no upload URL");
        failJob("upload could not be started");
        return;
    }
    // The file's row shows the exact reason, while the take's note stays general. Neither case is
    // retried.
    if (const auto refusal = uploadUrlRefusal(url); refusal.isNotEmpty())
    {
        reportFile(FileState::failed, refusal);
        failJob("upload could not be started");
        return;
    }
    job->uploadUrl = url;
    job->retries = 0;
    step = Step::uploadFile;
    advance();
}

void TakeUploader::onCommitReply(const juce::String& takeId)
{
    // Must run before moveToNextFile(), because currentRole() follows fileIndex.
    markFileUploaded(libraryRoot(), takeId, currentRole());
    reportFile(FileState::uploaded, {});
    moveToNextFile();
    advance();
}

// Gives the take one second round for the files the service says it lacks. If the service names
// backing, roles becomes just backing, which is sent again before complete is tried once more. A
// second conflict, or an empty list, ends the job.
void TakeUploader::onCompleteConflict(const api::Response& response)
{
    juce::StringArray missing;
    if (const auto* list = response.json.getProperty("missing_roles", {}).getArray())
        for (const auto& role : *list)
            missing.add(role.toString());
    if (job->completeRetried || missing.isEmpty())
    {
        failJob("server is still missing: " + missing.joinIntoString(", "));
        return;
    }
    job->completeRetried = true;
    job->roles = missing;
    job->fileIndex = 0;
    job->retries = 0;
    // The record already exists, so the round starts at the upload address and not at create.
    step = Step::requestUploadUrl;
    advance();
}

void TakeUploader::moveToNextFile()
{
    ++job->fileIndex;
    job->retries = 0;
    // With three roles, going from index 2 to 3 leads to complete; before that each file starts
    // with its own address.
    step = job->fileIndex >= job->roles.size() ? Step::complete : Step::requestUploadUrl;
}

juce::String TakeUploader::currentRole() const
{
    if (job == nullptr || job->fileIndex < 0 || job->fileIndex >= job->roles.size())
        return {};
    return job->roles[job->fileIndex];
}

// Prefers the cut copy when there is one on disk, otherwise gives the original from the take
// folder. Empty when there is no current role or no file for it.
juce::String TakeUploader::currentFile() const
{
    const auto role = currentRole();
    if (role.isEmpty())
        return {};
    const auto staged = job->stagedRoles.indexOf(role);
    if (staged >= 0 && staged < job->stagedPaths.size() && job->stagedPaths[staged].isNotEmpty()
        && juce::File(job->stagedPaths[staged]).existsAsFile())
        return job->stagedPaths[staged];
    for (const auto& entry : job->manifest.files)
        if (entry.role == role)
        {
            const auto file = takeFile(job->manifest, entry);
            return file ? file->getFullPathName() : juce::String();
        }
    return {};
}

// Works on the job's current role, so it must be called before the index moves or the job is
// dropped.
void TakeUploader::reportFile(FileState state, const juce::String& message)
{
    if (job == nullptr)
        return;
    setFileRows(takeStatuses, job->manifest.takeId, currentRole(), state, message);
    if (onChanged)
        onChanged();
}

void TakeUploader::failJob(const juce::String& text)
{
    // The note is written first, as it needs the take id from the job that is about to go.
    if (job != nullptr && text.isNotEmpty())
        setTakeNote(takeStatuses, job->manifest.takeId, text);
    deleteStaging();
    job.reset();
    startNext();
}

void TakeUploader::deleteStaging()
{
    // A default File means that nothing was staged; resetting to it below makes a second call do
    // nothing.
    if (job == nullptr || job->stagingFolder == juce::File())
        return;
    if (job->stagingFolder.isDirectory())
        job->stagingFolder.deleteRecursively();
    job->stagingFolder = juce::File();
}

void TakeUploader::handleFailure(const api::Response& reply)
{
    if (job == nullptr)
        return;
    auto response = reply;
    // Failure texts can name the address; its query may hold the storage's signature, which no row may show.
    response.error = withoutUploadQuery(response.error, job->uploadUrl);
    // Classified from the cleaned copy, so the texts passed on to rows and notes are made after
    // the query was removed.
    const auto failure = classifyUploadFailure(response);

    switch (failure.outcome)
    {
        case UploadFailureOutcome::giveUp: giveUp(failure.text); return;
        case UploadFailureOutcome::retry:
            // Past the limit the file fails and the job ends; until then its row goes back to
            // queued with the reason.
            if (job->retries < maxUploadRetries)
            {
                reportFile(FileState::queued, failure.text);
                scheduleRetry();
            }
            else
                giveUp(failure.text);
            return;
        case UploadFailureOutcome::blocked: block(failure.text); return;
        case UploadFailureOutcome::refreshOnce:
            if (job->authRetries > 0)
            {
                block(failure.text);
                return;
            }
            ++job->authRetries;
            if (auth.getState() == auth::State::linked)
                auth.beginRefresh();
            // The refresh starts a new series of delays, so the next try comes after the first
            // delay again.
            job->retries = 0;
            scheduleRetry();
            return;
    }
}

void TakeUploader::giveUp(const juce::String& text)
{
    reportFile(FileState::failed, text);
    failJob(text);
}

// Stops all uploading, not just this take: startNext() refuses while blocked, until retryUploads()
// clears it. The file goes back to queued and not to failed, as it can still be sent.
void TakeUploader::block(const juce::String& text)
{
    reportFile(FileState::queued, {});
    job.reset();
    status = Status::blocked;
    statusText = text;
    if (onChanged)
        onChanged();
}

void TakeUploader::scheduleRetry()
{
    if (job == nullptr)
        return;
    // The delay is taken from the count before it is raised, so the first retry uses the delay for
    // 0.
    lastRetryDelayMs = uploadRetryDelayMs(job->retries);
    ++job->retries;
    status = Status::working;
    startTimer(juce::jmax(1, juce::roundToInt(lastRetryDelayMs * retryDelayScale)));
    if (onChanged)
        onChanged();
}

void TakeUploader::timerCallback()
{
    // The timer would repeat, so it is stopped to make each wait a single one.
    stopTimer();
    if (job != nullptr)
        advance();
    else
        startNext();
}

void TakeUploader::stageTrimmedCopies(std::unique_ptr<Job> next, double inSeconds, double outSeconds, bool trim,
                                      const juce::String& reason)
{
    if (reason.isNotEmpty())
    {
        setTakeNote(takeStatuses, next->manifest.takeId, untrimmedNote(reason));
        if (onChanged)
            onChanged();
    }
    if (! trim)
    {
        beginJob(std::move(next));
        return;
    }
    auto staged = stageTrimmedStems(next->manifest, stagingRoot(), inSeconds, outSeconds);
    // Stored before the failure check, so that uploadUntrimmed() can delete a folder that was only
    // partly filled.
    next->stagingFolder = staged.folder;
    if (staged.failure.isNotEmpty())
    {
        uploadUntrimmed(std::move(next), staged.failure);
        return;
    }
    next->stagedRoles = staged.roles;
    next->stagedPaths = staged.paths;
    next->trimStaged = true;
    // The record gets the cut that staging returned, not the one that was asked for.
    next->stagedTrimStart = staged.startSeconds;
    next->stagedTrimEnd = staged.endSeconds;
    beginJob(std::move(next));
}

// Falls back to the original files after failed staging. trimStaged is still false here, so the
// record claims no cut, and the note tells why.
void TakeUploader::uploadUntrimmed(std::unique_ptr<Job> next, const juce::String& reason)
{
    if (next->stagingFolder.isDirectory())
        next->stagingFolder.deleteRecursively();
    next->stagingFolder = juce::File();
    next->stagedRoles.clear();
    next->stagedPaths.clear();
    setTakeNote(takeStatuses, next->manifest.takeId, untrimmedNote(reason));
    beginJob(std::move(next));
}
} // namespace veltrane::recording
