#pragma once

#include "nam/detail/aligned_floats.h"

namespace nam::detail {

// Rows of past samples for a causal convolution: each block is written at the write position, and the `lookback`
// frames before it stay readable. Stored linearly and moved back to the start only when the end is reached, so
// reads never wrap.
class History {
public:
    void configure(int rows, int lookback, int maxFrames);
    // All history zero, as at the start of a stream.
    void clear();

    // Makes room for n <= maxFrames frames; returns row 0 at the write position. Row r is `stride()` further on.
    // Frames before the returned pointer, back to `lookback`, hold the earlier samples.
    float* reserve(int n);
    // The n reserved frames become history.
    void commit(int n) { pos_ += n; }
    // Copies the first reserved frame over the whole lookback, as if it had been the input all along.
    void spreadBack();

    long stride() const { return stride_; }
    int rows() const { return rows_; }

private:
    AlignedFloats data_;
    int rows_ = 0;
    int lookback_ = 0;
    long start_ = 0; // where blocks are written after a move back
    long stride_ = 0;
    long pos_ = 0;
};

} // namespace nam::detail
