#pragma once

// A stand-in for the maker's web service: HTTP/1.1 on 127.0.0.1, plain C++ and POSIX sockets (no JUCE, so the
// client is never tested against JUCE itself). It answers every endpoint the plug-in uses with a small model of the
// service (see FakeServiceModel.h), and any method and path can be scripted instead: a fixed reply, a sequence of
// replies, a handler, and faults (delay, hang, dropped connection, body cut short, raw bytes). Every request is logged.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace veltrane::testing
{
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as the fake received it.
struct RecordedRequest
{
    std::string method;
    std::string path;  // without the query
    std::string query; // raw, without "?"
    HeaderList headers;
    std::string body;

    // Case-insensitive header lookup; empty when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
    // The first value of a query parameter, percent-decoded ("+" is a space); empty when absent.
    std::string queryParam(const std::string& name) const;
    bool hasQueryParam(const std::string& name) const;
};

struct Reply
{
    enum class Fault
    {
        none,
        hang,           // never answer; the connection stays open until the fake stops or releaseHangs()
        dropConnection, // close the connection without a byte of reply
        cutBody,        // announce the whole body's length, send cutAfterBytes of it, then close
        stall,          // announce the whole body's length, send cutAfterBytes of it, then hang
        rawBytes,       // send body as it stands, no status line or headers, then close
    };

    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    HeaderList headers; // extra reply headers, such as Location
    Fault fault = Fault::none;
    int delayMs = 0; // wait before answering (or before the fault)
    std::size_t cutAfterBytes = 0;

    static Reply json(int status, std::string body);
    static Reply text(int status, std::string body, std::string contentType = "text/plain");
    static Reply empty(int status);
    static Reply redirect(int status, std::string location);
    static Reply hang();
    static Reply dropConnection();
    static Reply cutBody(int status, std::string body, std::size_t sentBytes);
    static Reply stall(int status, std::string body, std::size_t sentBytes);
    static Reply raw(std::string bytes);
    Reply delayed(int ms) const;
};

using Handler = std::function<Reply(const RecordedRequest&)>;

class FakeServiceModel;

class FakeService
{
public:
    // Listens on 127.0.0.1 at the given port (0: any free port) and starts serving at once.
    explicit FakeService(std::uint16_t port = 0);
    ~FakeService();

    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    std::uint16_t port() const { return boundPort; }
    // "http://127.0.0.1:<port>", without a trailing "/".
    std::string baseUrl() const;

    // Scripting. A path may hold "*" segments that match any one segment ("/api/content/takes/*/complete").
    // A script replaces the model's answer for that method and path; later scripts for the same key replace earlier.
    void script(const std::string& method, const std::string& path, Reply reply);
    // One reply per request in order; the last one repeats.
    void scriptSequence(const std::string& method, const std::string& path, std::vector<Reply> replies);
    void scriptHandler(const std::string& method, const std::string& path, Handler handler);
    void clearScripts();

    // The built-in model of the service (accounts, presets, tracks, takes) that answers unscripted requests.
    FakeServiceModel& model() { return *serviceModel; }

    // The request log, oldest first.
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& method, const std::string& path) const;
    std::size_t requestCount() const;
    void clearLog();
    // Blocks until at least count requests were logged or timeoutMs passed; returns whether they were.
    bool waitForRequests(std::size_t count, int timeoutMs) const;

    // Requests that broke the service's header rules ("Authorization header sent to POST /api/device/register").
    std::vector<std::string> violations() const;

    // Lets every hung connection close.
    void releaseHangs();

    // Optional line-by-line trace of the traffic (the executable prints it).
    void setTrace(std::function<void(const std::string&)> trace);

private:
    struct Script;
    void acceptLoop();
    void serveConnection(int fd);
    Reply answer(const RecordedRequest& request);
    void sendReply(int fd, const Reply& reply);
    bool sleepUnlessStopped(int ms);
    void checkHeaderRules(const RecordedRequest& request);

    int listenFd = -1;
    std::uint16_t boundPort = 0;
    std::atomic<bool> stopping { false };
    std::atomic<bool> hangsReleased { false };
    std::thread acceptThread;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<RecordedRequest> log;
    std::vector<std::string> ruleViolations;
    std::vector<std::unique_ptr<Script>> scripts;
    std::map<int, std::thread> connections; // by socket
    std::vector<std::thread> finished;
    std::function<void(const std::string&)> traceLine;
    std::unique_ptr<FakeServiceModel> serviceModel;
};
} // namespace veltrane::testing
