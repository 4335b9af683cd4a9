#pragma once

#include "nam/detail/json.h"
#include "nam/detail/where.h"

#include <cstddef>
#include <vector>

namespace nam::detail {

// The "weights" array as 32-bit floats; fails on a non-number or a value outside the float range.
std::vector<float> readWeights(const json::Value& array, const Where& where);

// Hands out the weights in file order. The loader compares the count with what the config needs before building,
// so running out here is a bug in this library, reported as std::logic_error.
class WeightReader {
public:
    explicit WeightReader(const std::vector<float>& weights) : weights_(weights) {}

    const float* take(std::size_t n);
    float next() { return *take(1); }
    std::size_t remaining() const { return weights_.size() - used_; }

private:
    const std::vector<float>& weights_;
    std::size_t used_ = 0;
};

} // namespace nam::detail
