#pragma once

#include <cstddef>
#include <vector>

namespace nam {

// Keeps the large buffers that models and model files free, to hand them back to the next requests of the same size.
// Replacing a model by one of the same shape then reuses memory that is already mapped, instead of faulting in fresh
// pages from the system for every buffer. Only in use on a thread while a Use of it lives there; not thread-safe.
class BufferPool {
public:
    // Bytes kept when a Use ends; what is beyond goes back to the system, oldest first.
    explicit BufferPool(std::size_t keptBytes = std::size_t(32) << 20) : keptBytes_(keptBytes) {}
    ~BufferPool();

    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    // While it lives, the model buffers allocated and freed on this thread come from and go to the pool.
    class Use {
    public:
        explicit Use(BufferPool& pool);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        BufferPool* previous_;
        BufferPool& pool_;
    };

    std::size_t heldBytes() const { return heldBytes_; }

private:
    friend void* poolAllocate(std::size_t bytes);
    friend void poolFree(void* p, std::size_t bytes);

    struct Block {
        void* memory;
        std::size_t bytes;
    };

    void* take(std::size_t bytes);
    void give(void* p, std::size_t bytes);
    void trim();

    std::vector<Block> blocks_;
    std::size_t heldBytes_ = 0;
    std::size_t keptBytes_;
};

// Cache-line aligned memory of `bytes` (a multiple of 64), from the pool in use on this thread when there is one.
// Throws std::bad_alloc.
void* poolAllocate(std::size_t bytes);
// Frees what poolAllocate gave, into the pool in use on this thread when there is one.
void poolFree(void* p, std::size_t bytes);

// A standard allocator over the pool, for the containers that hold a model file while it is parsed.
template <typename T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <typename U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    static std::size_t bytesFor(std::size_t n) { return (n * sizeof(T) + 63) / 64 * 64; }
    T* allocate(std::size_t n) { return static_cast<T*>(poolAllocate(bytesFor(n))); }
    void deallocate(T* p, std::size_t n) noexcept { poolFree(p, bytesFor(n)); }

    template <typename U>
    bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!=(const PoolAllocator<U>&) const noexcept { return false; }
};

} // namespace nam
