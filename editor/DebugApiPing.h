#pragma once

#include "service/api/Response.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace veltrane
{
namespace api
{
class ApiClient;
}

// The standalone program's "Debug: Test API ping": a GET of the service's base address exactly as configured, on a
// client of its own that lives until its reply has been handled.
namespace debugping
{
inline constexpr const char* title = "Debug: API ping";
inline constexpr int timeoutMs = 30000;

// Sends the ping and calls onReply with the reply on the message thread. The client is released there, right after
// onReply returns, and never on its own worker thread. Returns the client for watching its lifetime.
std::weak_ptr<api::ApiClient> send(std::function<void(const api::Response&)> onReply);

// The message box text for a reply: its status and error text, never its body.
juce::String describe(const api::Response& response);
} // namespace debugping
} // namespace veltrane
