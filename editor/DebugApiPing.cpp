#include "editor/DebugApiPing.h"

#include "editor/Utf8.h"
#include "service/api/ApiClient.h"
#include "service/api/ServiceAddress.h"

namespace veltrane::debugping
{
std::weak_ptr<api::ApiClient> send(std::function<void(const api::Response&)> onReply)
{
    auto client = std::make_shared<api::ApiClient>();
    std::weak_ptr<api::ApiClient> watched = client;
    auto& sender = *client;
    // The handler holds the only owner. It lets go itself once the reply is shown, on the message thread: the
    // client's destructor joins its workers, and on one of them it would wait for itself.
    sender.getJson(
        apiBaseUrl(),
        [owner = std::move(client), onReply = std::move(onReply)](api::Response response) mutable {
            if (onReply)
                onReply(response);
            owner.reset();
        },
        {}, timeoutMs);
    return watched;
}

juce::String describe(const api::Response& response)
{
    if (response.succeeded())
        return utf8("OK \xe2\x80\x94 status ") + juce::String(response.status);
    if (response.status == 0)
        return "Network error:\n" + response.error;
    return "HTTP " + juce::String(response.status) + "\n" + response.error;
}
} // namespace veltrane::debugping
