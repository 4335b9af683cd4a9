#pragma once

#include "service/api/Response.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace veltrane::api
{
// A request's callback while its worker runs. It is called, or released, only on the message thread: a callback
// may hold the last owner of the client itself, and the client must never be destroyed on its own worker thread.
class PendingCallback
{
public:
    using Callback = std::function<void(Response)>;

    PendingCallback(std::shared_ptr<std::atomic<bool>> cancelFlag, Callback cb)
        : flag(std::move(cancelFlag)), callback(std::move(cb))
    {
    }
    PendingCallback(const PendingCallback&) = delete;
    PendingCallback& operator=(const PendingCallback&) = delete;
    ~PendingCallback() { releaseOnMessageThread(); }

    // Posts the callback with the response, unless the request was cancelled. At most once.
    void deliver(Response response)
    {
        if (callback == nullptr)
            return;
        if (flag->load())
        {
            releaseOnMessageThread();
            return;
        }
        // The task is moved all the way into the message queue, so no copy of the callback stays on this thread.
        juce::MessageManager::callAsync(
            [cb = std::exchange(callback, nullptr), r = std::move(response)]() mutable { cb(std::move(r)); });
    }

private:
    void releaseOnMessageThread()
    {
        if (callback != nullptr)
            juce::MessageManager::callAsync([cb = std::exchange(callback, nullptr)] {});
    }

    std::shared_ptr<std::atomic<bool>> flag;
    Callback callback;
};
} // namespace veltrane::api
