/*
 * Turns each public call into a pool job that holds its own copies of the arguments and a shared
 * cancel flag. runWorker frames every job: it checks flag, address and token, lets the job's work
 * fill a Response and hands that to PendingCallback. JSON requests and downloads list their open
 * stream in openStreams, so cancelAll can break the connection from another thread; file uploads
 * go to streamFileUpload, which is given the flag instead. The mutex guards both the flag list and
 * the stream list.
 */
#include "service/api/ApiClient.h"

#include "service/api/PendingCallback.h"
#include "service/api/ReplyReading.h"
#include "service/api/StreamedUpload.h"
#include "service/api/ServiceAddress.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <set>

namespace veltrane::api
{
namespace
{
// Gives a complete header line with its line end, or an empty text, so callers can append it
// without a check.
juce::String bearerLine(const ApiClient::Bearer& bearer)
{
    return bearer.has_value() ? "Authorization: Bearer " + *bearer + "\r\n" : juce::String();
}

Response failure(const juce::String& error)
{
    Response response;
    response.error = error;
    return response;
}

// What was already read stays as it was.
void markFailed(Response& response, const juce::String& error)
{
    // Clears a status that was already read: a 200 followed by an exception while reading the body
    // must not pass for success.
    response.status = 0;
    response.error = error;
}

// Each refused host gets one line on the error stream per process (scheme and host only, so no user or password
// in the address is printed); every request to it still gets the refusal as its error, so callers can show it.
void reportRefusalOnce(const juce::URL& url)
{
    // Shared by all clients in the process, so a client's own mutex would not protect the set.
    static std::mutex reportedMutex;
    static std::set<juce::String> reported;
    const auto text = url.toString(false);
    const auto origin = text.upToFirstOccurrenceOf("://", true, false) + hostOfAddress(text);
    std::lock_guard<std::mutex> lock(reportedMutex);
    if (reported.insert(origin).second)
        std::fprintf(stderr,
                     "[Veltrane] Refused to contact %s: the service is reached only over https, or plain http on "
                     "this computer; nothing is sent there.\n",
                     origin.toRawUTF8());
}

// True (and the refusal delivered) when the address may not be contacted.
bool refuseAddress(const juce::URL& url, PendingCallback& pending)
{
    // An empty refusal means the address may be used. Otherwise the callback is spent here, and
    // the caller only has to return.
    const auto refusal = serviceAddressRefusal(url);
    if (refusal.isEmpty())
        return false;
    reportRefusalOnce(url);
    pending.deliver(failure(refusal));
    return true;
}

// Linux keeps at most 15 characters of a thread's name and refuses a longer one outright.
void nameWorkerThread() { juce::Thread::setCurrentThreadName(juce::String("VeltraneApiClient").substring(0, 15)); }

// A token comes from a service reply; a line break in it would add header lines of the reply's choosing.
bool unsafeBearer(const ApiClient::Bearer& bearer)
{
    if (! bearer.has_value())
        return false;
    // Stops at the first character below 0x20, which includes CR (0x0d) and LF (0x0a), or at DEL
    // (0x7f). A space (0x20) passes.
    for (auto p = bearer->getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return true;
    return false;
}
} // namespace

//======================================================================================================================
// Owns one open stream: removes it from the client's list under the mutex, then deletes it outside the mutex.
class ApiClient::StreamGuard
{
public:
    StreamGuard() = default;
    StreamGuard(ApiClient& c, juce::WebInputStream* s) : client(&c), stream(s) {}
    // Empties the source, so only one guard ever releases the stream; two owners would delete it
    // twice.
    StreamGuard(StreamGuard&& other) noexcept
        : client(std::exchange(other.client, nullptr)), stream(std::exchange(other.stream, nullptr))
    {
    }
    StreamGuard& operator=(StreamGuard&&) = delete;
    ~StreamGuard() { release(); }

    juce::WebInputStream* get() const { return stream; }
    explicit operator bool() const { return stream != nullptr; }

    // The pointer is nulled before the call, so a second release, or the destructor after one,
    // does nothing.
    void release()
    {
        if (stream != nullptr)
            client->forgetStream(std::exchange(stream, nullptr));
    }

private:
    // Set whenever stream is set, which release relies on. The client has to outlive the guard.
    ApiClient* client = nullptr;
    juce::WebInputStream* stream = nullptr;
};

//======================================================================================================================
ApiClient::ApiClient() : pool(2) {}

// Cancelling first lets running jobs end early. The pool is declared last and so destroyed first,
// while the mutex and both lists that its jobs use still exist.
ApiClient::~ApiClient() { cancelAll(); }

// Ended requests are pruned whenever a new one starts, so the list doesn't grow with the number of
// requests ever made. A flag still shared outside the list stays in it.
ApiClient::Flag ApiClient::makeCancelFlag()
{
    auto flag = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard<std::mutex> lock(mutex);
    // A flag only the list still holds belongs to a request that has ended.
    flags.erase(std::remove_if(flags.begin(), flags.end(), [](const Flag& f) { return f.use_count() == 1; }),
                flags.end());
    flags.push_back(flag);
    return flag;
}

void ApiClient::cancelAll()
{
    std::lock_guard<std::mutex> lock(mutex);
    // The flags go up before the streams are cancelled: a worker woken by the broken connection
    // then finds its flag set and drops the result instead of reporting a network error.
    for (auto& flag : flags)
        flag->store(true);
    // Running requests keep their flags through their own shared pointers. Later requests get new
    // flags, so the client stays usable after a cancel.
    flags.clear();
    for (auto* stream : openStreams)
        stream->cancel();
}

ApiClient::StreamGuard ApiClient::openStream(const juce::URL& url, const juce::String& verb,
                                             const juce::String& headers, int timeoutMs, const Flag& flag)
{
    auto stream = std::make_unique<juce::WebInputStream>(url, false);
    if (headers.isNotEmpty())
        stream->withExtraHeaders(headers);
    stream->withConnectionTimeout(timeoutMs).withCustomRequestCommand(verb).withNumRedirectsToFollow(maxRedirects);

    // The flag check and the listing share one lock with cancelAll. If cancelAll ran earlier, the
    // flag is set and no stream is handed out; if it runs later, it finds the stream in the list.
    // Without the shared lock a stream could slip in between and run on uncancelled.
    std::lock_guard<std::mutex> lock(mutex);
    if (flag->load())
        return {};
    openStreams.push_back(stream.get());
    // Ownership moves to the guard only after push_back, which may throw while the unique_ptr
    // still has to clean up.
    return StreamGuard(*this, stream.release());
}

void ApiClient::forgetStream(juce::WebInputStream* stream)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        openStreams.erase(std::remove(openStreams.begin(), openStreams.end(), stream), openStreams.end());
    }
    // cancelAll touches only listed streams and only under the mutex, so after the erase it can't
    // reach this one, and closing the connection doesn't hold up other threads.
    delete stream;
}

//======================================================================================================================
RequestHandle ApiClient::postJson(const juce::URL& url, const juce::var& body, Callback callback, Bearer bearer)
{
    auto flag = makeCancelFlag();
    // Captures copies because the caller's references may be gone when a worker gets to the job.
    // The lambda is mutable so that the callback can be moved out of it.
    pool.addJob([this, url, body, bearer, flag, callback = std::move(callback)]() mutable {
        run(url, "POST", body, std::move(bearer), postTimeoutMs, flag, std::move(callback));
    });
    return { flag };
}

RequestHandle ApiClient::getJson(const juce::URL& url, Callback callback, Bearer bearer, int timeoutMs)
{
    auto flag = makeCancelFlag();
    pool.addJob([this, url, bearer, timeoutMs, flag, callback = std::move(callback)]() mutable {
        run(url, "GET", {}, std::move(bearer), timeoutMs, flag, std::move(callback));
    });
    return { flag };
}

RequestHandle ApiClient::putFile(const juce::URL& url, const juce::File& file, const juce::String& contentType,
                                 Callback callback, Bearer bearer)
{
    auto flag = makeCancelFlag();
    // juce::File is only a path, so the file must stay in place until the upload has ended.
    pool.addJob([this, url, file, contentType, bearer, flag, callback = std::move(callback)]() mutable {
        runFileUpload(url, "PUT", file, contentType, std::move(bearer), uploadTimeoutMs, flag, std::move(callback));
    });
    return { flag };
}

RequestHandle ApiClient::downloadToFile(const juce::URL& url, const juce::File& target, Callback callback,
                                        Bearer bearer)
{
    auto flag = makeCancelFlag();
    pool.addJob([this, url, target, bearer, flag, callback = std::move(callback)]() mutable {
        runDownload(url, target, std::move(bearer), downloadTimeoutMs, flag, std::move(callback));
    });
    return { flag };
}

//======================================================================================================================
namespace
{
// The frame all workers share: the cancel check at the start, the address check, exceptions turned into failure
// texts, and the single delivery. work fills the response and returns false when there is nothing to deliver.
template <typename Work>
void runWorker(const juce::URL& url, const ApiClient::Bearer& bearer, const std::shared_ptr<std::atomic<bool>>& flag,
               ApiClient::Callback callback, const char* unknownExceptionText, Work&& work)
{
    // The name has 17 letters and is cut to "VeltraneApiClie".
    nameWorkerThread();
    // Takes the callback before any early return, so each way out of this function, delivered or
    // not, releases it on the message thread.
    PendingCallback pending(flag, std::move(callback));
    // The flag comes first, so a cancelled request neither prints nor delivers a refusal.
    if (flag->load() || refuseAddress(url, pending))
        return;
    if (unsafeBearer(bearer))
    {
        pending.deliver(failure("Refused to send an account token that holds control characters"));
        return;
    }

    // Declared outside the try block so that the handlers can mark it failed and still deliver
    // what was read before the exception.
    Response response;
    try
    {
        if (! work(response))
            return;
    }
    catch (const std::exception& e)
    {
        markFailed(response, "Exception: " + juce::String(e.what()));
    }
    catch (...)
    {
        markFailed(response, unknownExceptionText);
    }
    pending.deliver(std::move(response));
}

// Deletes the part file when a download leaves early, by an exception too.
class PartFileCleanup
{
public:
    explicit PartFileCleanup(const juce::File& f) : file(f) {}
    ~PartFileCleanup()
    {
        if (armed)
            file.deleteFile();
    }
    void disarm() { armed = false; }

private:
    // A reference, so the File must outlive this object; runDownload declares part before cleanup
    // for that reason.
    const juce::File& file;
    bool armed = true;
};
} // namespace

void ApiClient::run(juce::URL url, juce::String verb, juce::var body, Bearer bearer, int timeoutMs, Flag flag,
                    Callback callback)
{
    runWorker(url, bearer, flag, std::move(callback), "Unknown exception during HTTP request", [&](Response& response) {
        auto headers = juce::String("Accept: application/json\r\n");
        if (verb == "POST")
        {
            headers << "Content-Type: application/json\r\n";
            const auto text = juce::JSON::toString(body);
            // Counts UTF-8 bytes without the closing null, not characters: "é" adds 2. The
            // assignment changes only this job's copy of the URL.
            url = url.withPOSTData(juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()));
        }
        headers << bearerLine(bearer);
        return exchange(url, verb, headers, timeoutMs, flag, response);
    });
}

void ApiClient::runFileUpload(juce::URL url, juce::String verb, juce::File file, juce::String contentType,
                              Bearer bearer, int timeoutMs, Flag flag, Callback callback)
{
    runWorker(url, bearer, flag, std::move(callback), "Unknown exception during upload", [&](Response& response) {
        // These entries carry no line ends, unlike the text built in run, because they are passed
        // on as a list.
        juce::StringArray headers { "Content-Type: " + contentType };
        if (bearer.has_value())
            headers.add("Authorization: Bearer " + *bearer);
        return streamFileUpload(url, verb, file, headers, timeoutMs, *flag, response);
    });
}

bool ApiClient::exchange(const juce::URL& url, const juce::String& verb, const juce::String& headers, int timeoutMs,
                         const Flag& flag, Response& response)
{
    auto stream = openStream(url, verb, headers, timeoutMs, flag);
    if (! stream)
        return false;
    const bool replied = connectForStatus(*stream.get(), url, response);
    // Checked after each blocking step, since a cancelled stream looks the same as a failed
    // connection.
    if (flag->load())
        return false;
    if (replied)
    {
        readReplyBody(*stream.get(), url, response);
        if (flag->load())
            return false;
    }
    // True also when no reply came: the response is still delivered to the caller.
    return true;
}

void ApiClient::runDownload(juce::URL url, juce::File target, Bearer bearer, int timeoutMs, Flag flag,
                            Callback callback)
{
    runWorker(url, bearer, flag, std::move(callback), "Unknown exception during download", [&](Response& response) {
        const auto folder = target.getParentDirectory();
        if (! folder.isDirectory() && folder.createDirectory().failed())
        {
            response = failure("Couldn't create " + folder.getFullPathName());
            // Returning true delivers the failure; false would end the request without calling
            // back.
            return true;
        }

        auto stream = openStream(url, "GET", bearerLine(bearer), timeoutMs, flag);
        if (! stream)
            return false;
        const bool replied = connectForStatus(*stream.get(), url, response);
        if (flag->load())
            return false;
        if (! replied)
            return true;
        // An error reply such as 404 is read into the response like any other reply, and an
        // existing target stays as it was.
        if (response.status < 200 || response.status > 299)
        {
            readReplyBody(*stream.get(), url, response); // no file is touched
            return ! flag->load();
        }

        // For "a.wav" this is "a.wav.part" in the same folder, so the later rename stays within
        // one folder.
        const auto part = target.getSiblingFile(target.getFileName() + ".part");
        PartFileCleanup cleanup(part);
        const auto written = writePartFile(*stream.get(), part, url, response, *flag);
        if (written == PartFileResult::cancelled)
            return false;
        // Runs only after a complete write. If the move fails, cleanup deletes the part file; if
        // it succeeds, nothing is left at that path to delete.
        if (written == PartFileResult::written && ! movePartFileOnto(part, target))
        {
            response = failure("Couldn't finish writing " + target.getFileName());
            return true;
        }
        // Whatever stands at a part file path that could not be opened is not ours to delete.
        if (written == PartFileResult::notOpened)
            cleanup.disarm();
        return true;
    });
}
} // namespace veltrane::api
