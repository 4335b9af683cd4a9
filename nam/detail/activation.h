#pragma once

#include "nam/detail/json.h"
#include "nam/detail/where.h"

#include <vector>

namespace nam::detail {

enum class ActivationKind {
    Tanh,
    Hardtanh,
    FastTanh,
    ReLU,
    LeakyReLU,
    PReLU,
    Sigmoid,
    SiLU,
    Hardswish,
    LeakyHardtanh,
    Softsign,
};

struct Activation {
    ActivationKind kind = ActivationKind::Tanh;
    // LeakyReLU: slope in p[0]. LeakyHardtanh: min, max, slope below min, slope above max.
    float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // PReLU: one slope for every row, or one per row.
    std::vector<float> slopes;

    // x holds `rows` rows of n frames, `stride` floats apart. Row r is channel r (PReLU's slope index).
    void apply(float* x, long stride, int rows, int n) const;
};

// A name ("Tanh") or an object {"type": name, parameters...}. Names are case-sensitive.
Activation parseActivation(const json::Value& value, const Where& where);

// A per-channel PReLU must have one slope per row it is applied to.
void checkActivationRows(const Activation& activation, int rows, const Where& where);

} // namespace nam::detail
