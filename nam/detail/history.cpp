#include "nam/detail/history.h"

#include <algorithm>
#include <cstring>

namespace nam::detail {

namespace {
// Frames between moves of the history back to the start; large enough that the move costs little.
constexpr int kMinSpan = 2048;
} // namespace

void History::configure(int rows, int lookback, int maxFrames)
{
    rows_ = rows;
    lookback_ = lookback;
    const long span = lookback > 0 ? std::max(maxFrames, kMinSpan) : maxFrames;
    stride_ = lookback + span;
    data_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(stride_), 0.0f);
    pos_ = lookback;
}

void History::clear()
{
    std::fill(data_.begin(), data_.end(), 0.0f);
    pos_ = lookback_;
}

float* History::reserve(int n)
{
    if (pos_ + n > stride_) {
        for (int r = 0; r < rows_; ++r) {
            float* row = data_.data() + r * stride_;
            std::memmove(row, row + pos_ - lookback_, static_cast<std::size_t>(lookback_) * sizeof(float));
        }
        pos_ = lookback_;
    }
    return data_.data() + pos_;
}

void History::spreadBack()
{
    for (int r = 0; r < rows_; ++r) {
        float* row = data_.data() + r * stride_ + pos_;
        std::fill(row - lookback_, row, row[0]);
    }
}

} // namespace nam::detail
