#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace nam::detail {

// Floats starting on a cache-line boundary. The kernels load whole vectors from rows of these; a row start that
// is not aligned makes every other vector load straddle two cache lines.
class AlignedFloats {
public:
    static constexpr std::size_t kAlignment = 64;

    // n floats, all `value`; the old contents are dropped.
    void assign(std::size_t n, float value)
    {
        const std::size_t bytes = (n * sizeof(float) + kAlignment - 1) / kAlignment * kAlignment;
        float* p = static_cast<float*>(std::aligned_alloc(kAlignment, bytes > 0 ? bytes : kAlignment));
        if (p == nullptr)
            throw std::bad_alloc();
        data_.reset(p);
        size_ = n;
        fill(value);
    }
    void fill(float value)
    {
        for (std::size_t i = 0; i < size_; ++i)
            data_[i] = value;
    }

    float* data() { return data_.get(); }
    const float* data() const { return data_.get(); }
    float* begin() { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    struct Free {
        void operator()(float* p) const { std::free(p); }
    };
    std::unique_ptr<float[], Free> data_;
    std::size_t size_ = 0;
};

} // namespace nam::detail
