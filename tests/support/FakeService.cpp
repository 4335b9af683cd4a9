#include "support/FakeService.h"

#include "support/FakeServiceModel.h"
#include "support/HttpText.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace veltrane::testing
{
namespace
{
bool sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size())
    {
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads until the predicate holds for what arrived; false when the peer closed or the fake stops.
template <typename Done>
bool receiveUntil(int fd, std::string& buffer, const std::atomic<bool>& stopping, Done done)
{
    char chunk[16384];
    while (! done(buffer))
    {
        if (stopping)
            return false;
        pollfd p { fd, POLLIN, 0 };
        const int ready = ::poll(&p, 1, 50);
        if (ready == 0)
            continue;
        if (ready < 0)
            return false;
        const auto n = ::recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
}

bool peerClosed(int fd)
{
    pollfd p { fd, POLLIN | POLLRDHUP, 0 };
    if (::poll(&p, 1, 0) <= 0)
        return false;
    if ((p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
        return true;
    char byte;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

bool pathMatches(const std::string& pattern, const std::string& path)
{
    const auto want = splitPath(pattern);
    const auto have = splitPath(path);
    if (want.size() != have.size())
        return false;
    for (std::size_t i = 0; i < want.size(); ++i)
        if (want[i] != "*" && want[i] != have[i])
            return false;
    return true;
}
} // namespace

struct FakeService::Script
{
    std::string method;
    std::string path;
    Handler handler;
};

//======================================================================================================================
std::string RecordedRequest::header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (equalsIgnoreCase(key, name))
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return equalsIgnoreCase(h.first, name); });
}

std::string RecordedRequest::queryParam(const std::string& name) const
{
    for (const auto& [key, value] : parseQuery(query))
        if (key == name)
            return value;
    return {};
}

bool RecordedRequest::hasQueryParam(const std::string& name) const
{
    const auto pairs = parseQuery(query);
    return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == name; });
}

//======================================================================================================================
Reply Reply::json(int status, std::string body)
{
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

Reply Reply::text(int status, std::string body, std::string contentType)
{
    Reply r = json(status, std::move(body));
    r.contentType = std::move(contentType);
    return r;
}

Reply Reply::empty(int status) { return text(status, {}, {}); }

Reply Reply::redirect(int status, std::string location)
{
    Reply r = empty(status);
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

Reply Reply::hang()
{
    Reply r;
    r.fault = Fault::hang;
    return r;
}

Reply Reply::dropConnection()
{
    Reply r;
    r.fault = Fault::dropConnection;
    return r;
}

Reply Reply::cutBody(int status, std::string body, std::size_t sentBytes)
{
    Reply r = json(status, std::move(body));
    r.fault = Fault::cutBody;
    r.cutAfterBytes = sentBytes;
    return r;
}

Reply Reply::stall(int status, std::string body, std::size_t sentBytes)
{
    Reply r = cutBody(status, std::move(body), sentBytes);
    r.fault = Fault::stall;
    return r;
}

Reply Reply::raw(std::string bytes)
{
    Reply r;
    r.body = std::move(bytes);
    r.fault = Fault::rawBytes;
    return r;
}

Reply Reply::delayed(int ms) const
{
    Reply r = *this;
    r.delayMs = ms;
    return r;
}

//======================================================================================================================
FakeService::FakeService(std::uint16_t port)
{
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0)
        throw std::runtime_error("fake service: cannot create a socket");
    const int yes = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listenFd, 64) != 0)
    {
        ::close(listenFd);
        throw std::runtime_error("fake service: cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    socklen_t length = sizeof(address);
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort = ntohs(address.sin_port);

    serviceModel = std::make_unique<FakeServiceModel>(baseUrl());
    acceptThread = std::thread([this] { acceptLoop(); });
}

FakeService::~FakeService()
{
    stopping = true;
    changed.notify_all();
    ::shutdown(listenFd, SHUT_RDWR);
    acceptThread.join();
    ::close(listenFd);

    std::map<int, std::thread> open;
    std::vector<std::thread> done;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& entry : connections)
            ::shutdown(entry.first, SHUT_RDWR);
        open.swap(connections);
        done.swap(finished);
    }
    for (auto& [fd, thread] : open)
        thread.join();
    for (auto& thread : done)
        thread.join();
}

std::string FakeService::baseUrl() const { return "http://127.0.0.1:" + std::to_string(boundPort); }

void FakeService::script(const std::string& method, const std::string& path, Reply reply)
{
    scriptHandler(method, path, [reply](const RecordedRequest&) { return reply; });
}

void FakeService::scriptSequence(const std::string& method, const std::string& path, std::vector<Reply> replies)
{
    if (replies.empty())
        throw std::invalid_argument("fake service: an empty reply sequence");
    auto next = std::make_shared<std::size_t>(0);
    scriptHandler(method, path, [replies = std::move(replies), next](const RecordedRequest&) {
        const auto index = std::min(*next, replies.size() - 1);
        ++*next;
        return replies[index];
    });
}

void FakeService::scriptHandler(const std::string& method, const std::string& path, Handler handler)
{
    std::lock_guard<std::mutex> lock(mutex);
    scripts.erase(std::remove_if(scripts.begin(), scripts.end(),
                                 [&](const auto& s) { return s->method == method && s->path == path; }),
                  scripts.end());
    scripts.push_back(std::make_unique<Script>(Script { method, path, std::move(handler) }));
}

void FakeService::clearScripts()
{
    std::lock_guard<std::mutex> lock(mutex);
    scripts.clear();
}

std::vector<RecordedRequest> FakeService::requests() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

std::vector<RecordedRequest> FakeService::requestsTo(const std::string& method, const std::string& path) const
{
    std::vector<RecordedRequest> matching;
    for (auto& request : requests())
        if (request.method == method && pathMatches(path, request.path))
            matching.push_back(std::move(request));
    return matching;
}

std::size_t FakeService::requestCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return log.size();
}

void FakeService::clearLog()
{
    std::lock_guard<std::mutex> lock(mutex);
    log.clear();
    ruleViolations.clear();
}

bool FakeService::waitForRequests(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return log.size() >= count; });
}

std::vector<std::string> FakeService::violations() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return ruleViolations;
}

void FakeService::releaseHangs()
{
    hangsReleased = true;
    changed.notify_all();
}

void FakeService::setTrace(std::function<void(const std::string&)> trace)
{
    std::lock_guard<std::mutex> lock(mutex);
    traceLine = std::move(trace);
}

//======================================================================================================================
void FakeService::acceptLoop()
{
    while (! stopping)
    {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (stopping)
                return;
            continue;
        }
        std::vector<std::thread> done;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping)
            {
                ::close(fd);
                return;
            }
            connections.emplace(fd, std::thread([this, fd] { serveConnection(fd); }));
            done.swap(finished);
        }
        // A long-running fake (the executable) must not collect one thread per request it ever served.
        for (auto& thread : done)
            thread.join();
    }
}

void FakeService::serveConnection(int fd)
{
    // One request per connection: every reply says "Connection: close".
    std::string buffer;
    const bool gotHead = receiveUntil(fd, buffer, stopping,
                                      [](const std::string& b) { return b.find("\r\n\r\n") != std::string::npos; });
    if (gotHead)
    {
        const auto headEnd = buffer.find("\r\n\r\n");
        auto request = parseRequestHead(buffer.substr(0, headEnd));
        buffer.erase(0, headEnd + 4);

        if (equalsIgnoreCase(request.header("Expect"), "100-continue"))
            sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");

        const auto length = static_cast<std::size_t>(std::strtoull(request.header("Content-Length").c_str(),
                                                                     nullptr, 10));
        if (receiveUntil(fd, buffer, stopping, [&](const std::string& b) { return b.size() >= length; }))
        {
            request.body = buffer.substr(0, length);
            checkHeaderRules(request);
            const auto reply = answer(request);
            {
                std::lock_guard<std::mutex> lock(mutex);
                log.push_back(request);
                if (traceLine)
                    traceLine(request.method + " " + request.path + (request.query.empty() ? "" : "?" + request.query)
                              + " -> " + std::to_string(reply.status));
            }
            changed.notify_all();
            sendReply(fd, reply);
        }
    }

    std::lock_guard<std::mutex> lock(mutex);
    ::close(fd);
    if (auto it = connections.find(fd); it != connections.end())
    {
        finished.push_back(std::move(it->second));
        connections.erase(it);
    }
}

Reply FakeService::answer(const RecordedRequest& request)
{
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The newest matching script wins, so an exact path added later overrides an earlier pattern.
        for (auto it = scripts.rbegin(); it != scripts.rend(); ++it)
            if ((*it)->method == request.method && pathMatches((*it)->path, request.path))
            {
                handler = (*it)->handler;
                break;
            }
    }
    return handler ? handler(request) : serviceModel->answer(request);
}

void FakeService::checkHeaderRules(const RecordedRequest& request)
{
    const auto where = request.method + " " + request.path;
    std::string problem;
    if (FakeServiceModel::forbidsAuthorization(request.method, request.path) && request.hasHeader("Authorization"))
        problem = "Authorization header sent to " + where;
    const bool jsonRequest = request.method == "POST" && request.path.rfind("/api/", 0) == 0;
    if (jsonRequest && request.header("Content-Type") != "application/json")
        problem = "POST without Content-Type: application/json to " + where;

    if (! problem.empty())
    {
        std::lock_guard<std::mutex> lock(mutex);
        ruleViolations.push_back(problem);
    }
}

bool FakeService::sleepUnlessStopped(int ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping.load(); });
    return ! stopping;
}

void FakeService::sendReply(int fd, const Reply& reply)
{
    if (reply.delayMs > 0 && ! sleepUnlessStopped(reply.delayMs))
        return;

    // A hang ends when the fake stops, when the test releases it, or when the client gives up and closes.
    const auto hangUntilReleased = [this, fd] {
        std::unique_lock<std::mutex> lock(mutex);
        while (! stopping && ! hangsReleased && ! peerClosed(fd))
            changed.wait_for(lock, std::chrono::milliseconds(20));
    };
    switch (reply.fault)
    {
        case Reply::Fault::hang:
            hangUntilReleased();
            return;
        case Reply::Fault::stall:
            sendAll(fd, replyHead(reply, reply.body.size()) + reply.body.substr(0, reply.cutAfterBytes));
            hangUntilReleased();
            return;
        case Reply::Fault::dropConnection:
            return;
        case Reply::Fault::rawBytes:
            sendAll(fd, reply.body);
            return;
        case Reply::Fault::cutBody:
            sendAll(fd, replyHead(reply, reply.body.size()) + reply.body.substr(0, reply.cutAfterBytes));
            return;
        case Reply::Fault::none:
            sendAll(fd, replyHead(reply, reply.body.size()) + reply.body);
            return;
    }
}
} // namespace veltrane::testing
