#pragma once

#include "nam/buffer_pool.h"

#include <cstddef>
#include <utility>

namespace nam::detail {

// Floats starting on a cache-line boundary. The kernels load whole vectors from rows of these; a row start that
// is not aligned makes every other vector load straddle two cache lines. The memory comes from the buffer pool in
// use, if any.
class AlignedFloats {
public:
    static constexpr std::size_t kAlignment = 64;

    AlignedFloats() = default;
    ~AlignedFloats() { poolFree(data_, bytes_); }
    AlignedFloats(AlignedFloats&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          bytes_(std::exchange(other.bytes_, 0))
    {
    }
    AlignedFloats& operator=(AlignedFloats&& other) noexcept
    {
        if (this != &other) {
            poolFree(data_, bytes_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            bytes_ = std::exchange(other.bytes_, 0);
        }
        return *this;
    }
    AlignedFloats(const AlignedFloats&) = delete;
    AlignedFloats& operator=(const AlignedFloats&) = delete;

    // n floats, all `value`; the old contents are dropped. The same size again keeps the memory (a model is
    // prepared at its construction and again at every reset).
    void assign(std::size_t n, float value)
    {
        allocate(n);
        fill(value);
    }
    // n floats whose values are left as the memory holds them, for owners that write every float before reading it.
    void allocate(std::size_t n)
    {
        std::size_t bytes = (n * sizeof(float) + kAlignment - 1) / kAlignment * kAlignment;
        if (bytes == 0)
            bytes = kAlignment;
        if (bytes != bytes_ || data_ == nullptr) {
            float* p = static_cast<float*>(poolAllocate(bytes));
            poolFree(data_, bytes_);
            data_ = p;
            bytes_ = bytes;
        }
        size_ = n;
    }
    void fill(float value)
    {
        for (std::size_t i = 0; i < size_; ++i)
            data_[i] = value;
    }

    float* data() { return data_; }
    const float* data() const { return data_; }
    float* begin() { return data_; }
    std::size_t size() const { return size_; }

private:
    float* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t bytes_ = 0;
};

} // namespace nam::detail
