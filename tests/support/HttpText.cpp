/*
 * Converts between HTTP text and the fake's request and reply structs, with helpers for paths,
 * queries and JSON strings. The functions keep no state, so threads can call them at the same time
 * on their own data. A request head is split into method, path, raw query and headers; decoding is
 * left to parseQuery(), which splits first and decodes afterwards.
 */
#include "support/HttpText.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace veltrane::testing
{
namespace
{
const char* reasonPhrase(int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 409: return "Conflict";
        case 413: return "Payload Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        // Keeps the status line complete for codes not listed here.
        default: return "Status";
    }
}

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    // Blank text must leave here, since substr() throws when given npos as its start.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
} // namespace

// Compares byte by byte with tolower. The casts matter because tolower is undefined for negative
// char values.
bool equalsIgnoreCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Empty segments are kept: "/a/b" gives "", "a", "b", and "/" gives two empty strings. A trailing
// slash therefore changes the count and stops a pattern from matching.
std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> segments;
    std::string current;
    for (const char c : path)
    {
        if (c == '/')
        {
            segments.push_back(current);
            current.clear();
        }
        else
            current += c;
    }
    segments.push_back(current);
    return segments;
}

std::string percentDecode(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // "%41+b" becomes "A b". A percent sign without two hex digits after it is copied as it
        // stands, so std::stoi sees only valid digits.
        if (text[i] == '+')
            decoded += ' ';
        else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
                 && std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own step passes the percent sign.
            i += 2;
        }
        else
            decoded += text[i];
    }
    return decoded;
}

// Splitting comes before decoding so that an encoded "%26" or "%3D" stays inside its value. Order
// and repeated names are kept: "a=1&&b" gives ("a", "1") and ("b", "").
std::vector<std::pair<std::string, std::string>> parseQuery(const std::string& query)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::stringstream stream(query);
    std::string item;
    while (std::getline(stream, item, '&'))
    {
        if (item.empty())
            continue;
        // Only the first "=" separates, so "x=1=2" has the value "1=2".
        const auto equals = item.find('=');
        if (equals == std::string::npos)
            pairs.emplace_back(percentDecode(item), std::string());
        else
            pairs.emplace_back(percentDecode(item.substr(0, equals)), percentDecode(item.substr(equals + 1)));
    }
    return pairs;
}

RecordedRequest parseRequestHead(const std::string& head)
{
    RecordedRequest request;
    std::stringstream stream(head);
    std::string line;
    std::getline(stream, line);
    // getline stops at the line feed and leaves the carriage return of the CRLF ending.
    if (! line.empty() && line.back() == '\r')
        line.pop_back();

    std::stringstream requestLine(line);
    std::string target;
    // The protocol version after the target is not read.
    requestLine >> request.method >> target;
    const auto question = target.find('?');
    // Without a "?" the position is npos and substr() takes the whole target. The path is not
    // percent-decoded.
    request.path = target.substr(0, question);
    if (question != std::string::npos)
        request.query = target.substr(question + 1);

    while (std::getline(stream, line))
    {
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        // Cuts at the first colon, so a value such as "localhost:80" stays whole. Lines without a
        // colon are skipped.
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            request.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return request;
}

// The length comes from the caller and not from reply.body, which lets the announced size differ
// from the bytes sent.
std::string replyHead(const Reply& reply, std::size_t bodyLength)
{
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    if (! reply.contentType.empty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + std::to_string(bodyLength) + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

std::string jsonQuote(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text)
    {
        switch (c)
        {
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            case '\n': quoted += "\\n"; break;
            case '\r': quoted += "\\r"; break;
            case '\t': quoted += "\\t"; break;
            default:
                // Without the cast, bytes of multi-byte UTF-8 text could be negative and be
                // escaped as control characters; they pass through unchanged instead.
                if (static_cast<unsigned char>(c) < 0x20)
                {
                    char escaped[8];
                    std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                    quoted += escaped;
                }
                else
                    quoted += c;
        }
    }
    return quoted + "\"";
}
} // namespace veltrane::testing
