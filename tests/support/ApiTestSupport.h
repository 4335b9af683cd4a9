#pragma once

#include "service/api/ApiClient.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

namespace veltrane::testing
{
// Collects the callbacks of requests and checks each ran on the message thread.
struct Deliveries
{
    std::vector<api::Response> responses;
    int offMessageThread = 0;

    api::ApiClient::Callback callback()
    {
        return [this](api::Response r) {
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++offMessageThread;
            responses.push_back(std::move(r));
        };
    }

    bool waitFor(std::size_t count)
    {
        return pumpMessagesUntil([&] { return responses.size() >= count; });
    }
};

// Sends one request through start and returns its single response.
inline api::Response awaitResponse(const std::function<void(api::ApiClient::Callback)>& start)
{
    Deliveries deliveries;
    start(deliveries.callback());
    EXPECT_TRUE(deliveries.waitFor(1)) << "no callback arrived";
    EXPECT_EQ(deliveries.offMessageThread, 0);
    return deliveries.responses.empty() ? api::Response {} : deliveries.responses.front();
}

// A loopback port on which nothing listens (bound once to learn a free one, then closed).
inline int closedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}
} // namespace veltrane::testing
