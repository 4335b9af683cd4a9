#include "nam/detail/where.h"

#include <cmath>
#include <cstdio>

namespace nam::detail {

Where Where::key(std::string_view name) const
{
    std::string p = path_;
    if (!p.empty())
        p += '.';
    p.append(name.data(), name.size());
    return Where(file_, std::move(p));
}

Where Where::index(std::size_t i) const { return Where(file_, path_ + "[" + std::to_string(i) + "]"); }

void Where::fail(const std::string& problem) const
{
    if (path_.empty())
        throw std::runtime_error(file_ + ": " + problem);
    throw std::runtime_error(file_ + ": " + path_ + ": " + problem);
}

std::string quoted(std::string_view text)
{
    constexpr std::size_t kMax = 60;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < kMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    }
    if (text.size() > kMax)
        out += "...";
    out += '"';
    return out;
}

} // namespace nam::detail

namespace nam::detail {

std::string formatNumber(double value)
{
    char buf[40];
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", value);
    else
        std::snprintf(buf, sizeof buf, "%.9g", value);
    return buf;
}

} // namespace nam::detail
