#pragma once

// Small text helpers of the fake service's HTTP handling.

#include "support/FakeService.h"

#include <string>
#include <utility>
#include <vector>

namespace veltrane::testing
{
bool equalsIgnoreCase(const std::string& a, const std::string& b);
std::vector<std::string> splitPath(const std::string& path);
std::string percentDecode(const std::string& text);
std::vector<std::pair<std::string, std::string>> parseQuery(const std::string& query);
// The request line and headers (without the blank line); the body is left empty.
RecordedRequest parseRequestHead(const std::string& head);
// Status line and headers of a reply, ending in the blank line, announcing bodyLength bytes.
std::string replyHead(const Reply& reply, std::size_t bodyLength);
std::string jsonQuote(const std::string& text);
} // namespace veltrane::testing
