#include "nam/detail/history.h"

#include <algorithm>
#include <cstring>

namespace nam::detail {

namespace {
// Frames between moves of the history back to the start; large enough that the move costs little.
constexpr int kMinSpan = 2048;
// Floats in a 64-byte cache line.
constexpr long kLine = 16;

long roundUpToLine(long n) { return (n + kLine - 1) / kLine * kLine; }
} // namespace

void History::configure(int rows, int lookback, int maxFrames)
{
    rows_ = rows;
    lookback_ = lookback;
    // Blocks are written from a line boundary, so the current frames of a block of whole vectors load aligned.
    start_ = roundUpToLine(lookback);
    const long span = lookback > 0 ? std::max(maxFrames, kMinSpan) : maxFrames;
    stride_ = start_ + roundUpToLine(span);
    // Rows a multiple of 4 KiB apart would share cache sets, and a convolution reads all rows at once: an odd
    // number of lines between rows spreads them over every set.
    if (rows > 1 && (stride_ / kLine) % 2 == 0)
        stride_ += kLine;
    // Only the lookback before the first write position is ever read before it is written (a block's frames are
    // written before the convolution reads them, as after every move back), so only that much needs zeros: the
    // rest of each row is most of the model's memory.
    data_.allocate(static_cast<std::size_t>(rows) * static_cast<std::size_t>(stride_));
    for (int r = 0; r < rows; ++r)
        std::fill(data_.data() + r * stride_, data_.data() + r * stride_ + start_, 0.0f);
    pos_ = start_;
}

void History::clear()
{
    data_.fill(0.0f);
    pos_ = start_;
}

float* History::reserve(int n)
{
    if (pos_ + n > stride_) {
        for (int r = 0; r < rows_; ++r) {
            float* row = data_.data() + r * stride_;
            std::memmove(row + start_ - lookback_, row + pos_ - lookback_,
                         static_cast<std::size_t>(lookback_) * sizeof(float));
        }
        pos_ = start_;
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
