#include "nam/detail/version.h"

#include <string>

namespace nam::detail {

namespace {

// Reads one run of digits; values past a million are saturated (they are rejected anyway).
bool readNumber(std::string_view text, std::size_t& pos, long& out)
{
    const std::size_t start = pos;
    out = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (out < 1000000)
            out = out * 10 + (text[pos] - '0');
        ++pos;
    }
    return pos > start;
}

} // namespace

void checkVersion(const json::Value& version, const Where& where)
{
    if (!version.isString())
        where.fail(std::string("must be a version string like \"0.5.4\", not ") + json::kindName(version.kind()));
    const std::string_view text = version.asString();
    std::size_t pos = 0;
    long major = 0, minor = 0, patch = 0;
    const bool wellFormed = readNumber(text, pos, major) && pos < text.size() && text[pos++] == '.' &&
                            readNumber(text, pos, minor) && pos < text.size() && text[pos++] == '.' &&
                            readNumber(text, pos, patch) && pos == text.size();
    if (!wellFormed)
        where.fail("must be a version string like \"0.5.4\", got " + quoted(text));
    (void)patch;
    if (major != 0 || minor < 5 || minor > 7)
        where.fail("unsupported version " + quoted(text) + " (supported: 0.5.0 to 0.7.x)");
}

} // namespace nam::detail
