#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace veltrane
{
// The service's base address: VELTRANE_API when set and not empty, else the built-in address.
juce::URL apiBaseUrl();

// The base address without any trailing "/", followed by path (which brings its own leading "/").
juce::URL apiUrl(const juce::String& path);

// A new JSON object with the pairs set in order (a later name replaces an earlier one).
juce::var jsonObject(std::initializer_list<std::pair<juce::String, juce::var>> properties);

// Empty when the client may talk to the address: https to any host, or plain http to this computer only, since
// tokens and account data travel on every service request. Otherwise the sentence that explains the refusal.
juce::String serviceAddressRefusal(const juce::URL& address);

// True for "localhost", an address in 127.0.0.0/8 and "::1" (with or without brackets).
bool isLoopbackHost(const juce::String& host);

// The host part of an address text: no scheme, user, port, path or query; IPv6 brackets removed.
juce::String hostOfAddress(const juce::String& address);
} // namespace veltrane
