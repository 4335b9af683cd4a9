#pragma once

#include "service/api/RequestHandle.h"
#include "service/api/Response.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace veltrane::api
{
// Every web request of the plug-in: JSON with GET or POST, a file upload with PUT and a download to a file. Each call
// returns at once; the request runs on one of the client's two worker threads and, unless cancelled, ends in exactly
// one call of its callback on the message thread. Nothing throws to the caller.
class ApiClient
{
public:
    using Callback = std::function<void(Response)>;
    using Bearer = std::optional<juce::String>;

    static constexpr int postTimeoutMs = 30000;
    static constexpr int uploadTimeoutMs = 300000;
    static constexpr int downloadTimeoutMs = 120000;
    static constexpr int defaultGetTimeoutMs = 30000;
    static constexpr int maxRedirects = 5;

    ApiClient();
    ~ApiClient();

    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    RequestHandle postJson(const juce::URL& url, const juce::var& body, Callback callback, Bearer bearer = {});
    RequestHandle getJson(const juce::URL& url, Callback callback, Bearer bearer = {},
                          int timeoutMs = defaultGetTimeoutMs);
    RequestHandle putFile(const juce::URL& url, const juce::File& file, const juce::String& contentType,
                          Callback callback, Bearer bearer = {});
    // Writes the body to target + ".part" and renames that onto target only after the whole body arrived.
    RequestHandle downloadToFile(const juce::URL& url, const juce::File& target, Callback callback,
                                 Bearer bearer = {});

    // Suppresses the callbacks of every request issued so far and closes their open connections.
    void cancelAll();

private:
    using Flag = std::shared_ptr<std::atomic<bool>>;
    class StreamGuard;

    Flag makeCancelFlag();
    StreamGuard openStream(const juce::URL& url, const juce::String& verb, const juce::String& headers,
                           int timeoutMs, const Flag& flag);
    void forgetStream(juce::WebInputStream* stream);
    // Opens, connects and reads a JSON-style reply into response; false when cancelled (nothing to deliver).
    bool exchange(const juce::URL& url, const juce::String& verb, const juce::String& headers, int timeoutMs,
                  const Flag& flag, Response& response);

    void run(juce::URL url, juce::String verb, juce::var body, Bearer bearer, int timeoutMs, Flag flag,
             Callback callback);
    void runFileUpload(juce::URL url, juce::String verb, juce::File file, juce::String contentType, Bearer bearer,
                       int timeoutMs, Flag flag, Callback callback);
    void runDownload(juce::URL url, juce::File target, Bearer bearer, int timeoutMs, Flag flag, Callback callback);

    std::mutex mutex;
    std::vector<Flag> flags;
    std::vector<juce::WebInputStream*> openStreams;
    juce::ThreadPool pool;
};
} // namespace veltrane::api
