#include "nam/buffer_pool.h"

#include <cstdlib>
#include <new>

namespace nam {

namespace {
thread_local BufferPool* activePool = nullptr;
constexpr std::size_t kAlignment = 64;
} // namespace

BufferPool::~BufferPool()
{
    for (const Block& b : blocks_)
        std::free(b.memory);
}

BufferPool::Use::Use(BufferPool& pool) : previous_(activePool), pool_(pool) { activePool = &pool; }

BufferPool::Use::~Use()
{
    activePool = previous_;
    pool_.trim();
}

// The newest block of the size, which is the likeliest to be still in cache.
void* BufferPool::take(std::size_t bytes)
{
    for (std::size_t i = blocks_.size(); i-- > 0;) {
        if (blocks_[i].bytes == bytes) {
            void* p = blocks_[i].memory;
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
            heldBytes_ -= bytes;
            return p;
        }
    }
    return nullptr;
}

void BufferPool::give(void* p, std::size_t bytes)
{
    try {
        blocks_.push_back({p, bytes});
        heldBytes_ += bytes;
    } catch (const std::bad_alloc&) {
        std::free(p);
    }
}

void BufferPool::trim()
{
    std::size_t drop = 0;
    while (heldBytes_ > keptBytes_ && drop < blocks_.size()) {
        heldBytes_ -= blocks_[drop].bytes;
        std::free(blocks_[drop].memory);
        ++drop;
    }
    blocks_.erase(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(drop));
}

void* poolAllocate(std::size_t bytes)
{
    if (bytes == 0)
        bytes = kAlignment;
    if (activePool != nullptr) {
        if (void* p = activePool->take(bytes))
            return p;
    }
    void* p = std::aligned_alloc(kAlignment, bytes);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void poolFree(void* p, std::size_t bytes)
{
    if (p == nullptr)
        return;
    if (bytes == 0)
        bytes = kAlignment;
    if (activePool != nullptr)
        activePool->give(p, bytes);
    else
        std::free(p);
}

} // namespace nam
