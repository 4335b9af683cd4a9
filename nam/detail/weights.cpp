#include "nam/detail/weights.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace nam::detail {

std::vector<float> readWeights(const json::Value& array, const Where& where)
{
    if (!array.isArray())
        where.fail(std::string("must be an array of numbers, not ") + json::kindName(array.kind()));
    const std::size_t n = array.size();
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const json::Value v = array.at(i);
        if (!v.isNumber())
            where.index(i).fail(std::string("must be a number, not ") + json::kindName(v.kind()));
        const double d = v.asNumber();
        if (!(std::fabs(d) <= static_cast<double>(std::numeric_limits<float>::max())))
            where.index(i).fail("is outside the range of a 32-bit float");
        out[i] = static_cast<float>(d);
    }
    return out;
}

const float* WeightReader::take(std::size_t n)
{
    if (n > weights_.size() - used_)
        throw std::logic_error("nam: weight reader ran past the checked weight count");
    const float* p = weights_.data() + used_;
    used_ += n;
    return p;
}

} // namespace nam::detail
