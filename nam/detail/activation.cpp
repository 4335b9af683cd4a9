#include "nam/detail/activation.h"

#include "nam/detail/config_reader.h"
#include "nam/detail/kernels.h"

#include <string>

namespace nam::detail {

namespace {

struct NamedKind {
    const char* name;
    ActivationKind kind;
};

constexpr NamedKind kNames[] = {
    {"Tanh", ActivationKind::Tanh},
    {"Hardtanh", ActivationKind::Hardtanh},
    {"Fasttanh", ActivationKind::FastTanh},
    {"ReLU", ActivationKind::ReLU},
    {"LeakyReLU", ActivationKind::LeakyReLU},
    {"PReLU", ActivationKind::PReLU},
    {"Sigmoid", ActivationKind::Sigmoid},
    {"SiLU", ActivationKind::SiLU},
    {"Hardswish", ActivationKind::Hardswish},
    {"LeakyHardtanh", ActivationKind::LeakyHardtanh},
    {"LeakyHardTanh", ActivationKind::LeakyHardtanh},
    {"Softsign", ActivationKind::Softsign},
};

constexpr float kDefaultLeakySlope = 0.01f;

float optionalFloat(const json::Value& object, const char* key, const Where& where, float fallback)
{
    const double d = optionalNumber(object, key, where, fallback);
    if (!(d >= -1e30 && d <= 1e30))
        where.key(key).fail("is out of range");
    return static_cast<float>(d);
}

template <typename F>
void forEach(float* x, long stride, int rows, int n, F f)
{
    for (int r = 0; r < rows; ++r) {
        float* row = x + r * stride;
        for (int t = 0; t < n; ++t)
            row[t] = f(row[t], r);
    }
}

} // namespace

Activation parseActivation(const json::Value& value, const Where& where)
{
    json::Value params;
    std::string_view name;
    if (value.isString()) {
        name = value.asString();
    } else if (value.isObject()) {
        params = value;
        name = asString(requireMember(value, "type", where), where.key("type"));
    } else {
        where.fail(std::string("must be an activation name or object, not ") + json::kindName(value.kind()));
    }

    Activation a;
    bool known = false;
    for (const auto& n : kNames) {
        if (name == n.name) {
            a.kind = n.kind;
            known = true;
            break;
        }
    }
    if (!known)
        where.fail("unknown activation " + quoted(name));

    const bool hasParams = params.isObject();
    switch (a.kind) {
    case ActivationKind::LeakyReLU:
        a.p[0] = hasParams ? optionalFloat(params, "negative_slope", where, kDefaultLeakySlope) : kDefaultLeakySlope;
        break;
    case ActivationKind::PReLU: {
        json::Value list;
        if (hasParams && optionalMember(params, "negative_slopes", list)) {
            const Where lw = where.key("negative_slopes");
            if (!list.isArray() || list.size() == 0)
                lw.fail("must be a non-empty array of numbers");
            for (std::size_t i = 0; i < list.size(); ++i) {
                const double d = asNumber(list.at(i), lw.index(i));
                if (!(d >= -1e30 && d <= 1e30))
                    lw.index(i).fail("is out of range");
                a.slopes.push_back(static_cast<float>(d));
            }
        } else {
            a.slopes.push_back(hasParams ? optionalFloat(params, "negative_slope", where, kDefaultLeakySlope)
                                         : kDefaultLeakySlope);
        }
        break;
    }
    case ActivationKind::LeakyHardtanh:
        a.p[0] = hasParams ? optionalFloat(params, "min_val", where, -1.0f) : -1.0f;
        a.p[1] = hasParams ? optionalFloat(params, "max_val", where, 1.0f) : 1.0f;
        a.p[2] = hasParams ? optionalFloat(params, "min_slope", where, 0.01f) : 0.01f;
        a.p[3] = hasParams ? optionalFloat(params, "max_slope", where, 0.01f) : 0.01f;
        if (!(a.p[0] <= a.p[1]))
            where.fail("min_val must not exceed max_val");
        break;
    default:
        break;
    }
    return a;
}

void checkActivationRows(const Activation& activation, int rows, const Where& where)
{
    if (activation.kind == ActivationKind::PReLU && activation.slopes.size() != 1 &&
        activation.slopes.size() != static_cast<std::size_t>(rows)) {
        where.fail("PReLU has " + std::to_string(activation.slopes.size()) + " negative_slopes but is applied to " +
                   std::to_string(rows) + " channels");
    }
}

void Activation::apply(float* x, long stride, int rows, int n) const
{
    const Kernels& k = kernels();
    // Packed rows are one run, except where the slope depends on the row.
    if (stride == n && rows > 1 && !(kind == ActivationKind::PReLU && slopes.size() > 1)) {
        apply(x, static_cast<long>(rows) * n, 1, rows * n);
        return;
    }
    switch (kind) {
    case ActivationKind::Tanh:
        for (int r = 0; r < rows; ++r)
            k.tanh(x + r * stride, n);
        break;
    case ActivationKind::FastTanh:
        for (int r = 0; r < rows; ++r)
            k.fastTanh(x + r * stride, n);
        break;
    case ActivationKind::Sigmoid:
        for (int r = 0; r < rows; ++r)
            k.sigmoid(x + r * stride, n);
        break;
    case ActivationKind::SiLU:
        for (int r = 0; r < rows; ++r)
            k.silu(x + r * stride, n);
        break;
    case ActivationKind::Hardtanh:
        forEach(x, stride, rows, n, [](float v, int) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); });
        break;
    case ActivationKind::ReLU:
        forEach(x, stride, rows, n, [](float v, int) { return v > 0.0f ? v : 0.0f; });
        break;
    case ActivationKind::LeakyReLU: {
        const float s = p[0];
        forEach(x, stride, rows, n, [s](float v, int) { return v > 0.0f ? v : s * v; });
        break;
    }
    case ActivationKind::PReLU: {
        const float* s = slopes.data();
        const bool perRow = slopes.size() > 1;
        forEach(x, stride, rows, n, [s, perRow](float v, int r) { return v > 0.0f ? v : s[perRow ? r : 0] * v; });
        break;
    }
    case ActivationKind::Hardswish:
        forEach(x, stride, rows, n, [](float v, int) {
            float c = v + 3.0f;
            c = c < 0.0f ? 0.0f : (c > 6.0f ? 6.0f : c);
            return v * c / 6.0f;
        });
        break;
    case ActivationKind::LeakyHardtanh: {
        const float lo = p[0], hi = p[1], loSlope = p[2], hiSlope = p[3];
        forEach(x, stride, rows, n, [=](float v, int) {
            if (v < lo)
                return lo + (v - lo) * loSlope;
            if (v > hi)
                return hi + (v - hi) * hiSlope;
            return v;
        });
        break;
    }
    case ActivationKind::Softsign:
        forEach(x, stride, rows, n, [](float v, int) { return v / (1.0f + (v < 0.0f ? -v : v)); });
        break;
    }
}

} // namespace nam::detail
