#pragma once

#include <atomic>
#include <memory>

namespace veltrane::api
{
// Returned at once by every client call. Setting the shared flag suppresses the request's callback; dropping the
// handle does not cancel anything.
struct RequestHandle
{
    std::shared_ptr<std::atomic<bool>> cancelled;
};
} // namespace veltrane::api
