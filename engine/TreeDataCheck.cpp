#include "engine/TreeDataCheck.h"

#include <cstdint>
#include <cstring>

namespace veltrane
{
namespace
{
constexpr int maxDepth = 32;

class Reader
{
public:
    Reader(const std::uint8_t* d, std::size_t n) : data(d), size(n) {}

    std::size_t remaining() const { return size - pos; }

    bool skipText()
    {
        const void* end = std::memchr(data + pos, 0, remaining());
        if (end == nullptr)
            return false;
        pos = std::size_t(static_cast<const std::uint8_t*>(end) - data) + 1;
        return true;
    }

    // The stream's compressed integer: a byte count (top bit = negative), then that many bytes, low first.
    bool readCount(std::int64_t& value)
    {
        if (remaining() < 1)
            return false;
        const std::uint8_t head = data[pos++];
        const int numBytes = head & 0x7f;
        if (numBytes > 4 || remaining() < std::size_t(numBytes))
            return false;
        std::uint32_t v = 0;
        for (int i = 0; i < numBytes; ++i)
            v |= std::uint32_t(data[pos++]) << (8 * i);
        value = (head & 0x80) != 0 ? -std::int64_t(v) : std::int64_t(v);
        return true;
    }

    bool skip(std::int64_t n)
    {
        if (n < 0 || std::size_t(n) > remaining())
            return false;
        pos += std::size_t(n);
        return true;
    }

    bool tree(int depth)
    {
        if (depth > maxDepth || remaining() == 0 || data[pos] == 0 || !skipText())
            return false;
        std::int64_t numProperties = 0;
        if (!readCount(numProperties) || numProperties < 0 || std::size_t(numProperties) > remaining())
            return false;
        for (std::int64_t i = 0; i < numProperties; ++i)
        {
            std::int64_t valueSize = 0;
            if (remaining() == 0 || data[pos] == 0 || !skipText() || !readCount(valueSize) || valueSize < 1
                || !skip(valueSize))
                return false;
        }
        std::int64_t numChildren = 0;
        if (!readCount(numChildren) || numChildren < 0 || std::size_t(numChildren) > remaining())
            return false;
        for (std::int64_t i = 0; i < numChildren; ++i)
            if (!tree(depth + 1))
                return false;
        return true;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};
} // namespace

bool isCompleteTreeData(const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return false;
    Reader reader(static_cast<const std::uint8_t*>(data), size);
    return reader.tree(0);
}
} // namespace veltrane
