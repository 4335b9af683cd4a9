#include "nam/detail/config_reader.h"

#include <cmath>
#include <string>

namespace nam::detail {

namespace {

[[noreturn]] void wrongType(const json::Value& value, const Where& where, const char* wanted)
{
    where.fail(std::string("must be ") + wanted + ", not " + json::kindName(value.kind()));
}

} // namespace

void requireObject(const json::Value& value, const Where& where)
{
    if (!value.isObject())
        wrongType(value, where, "an object");
}

json::Value requireMember(const json::Value& object, std::string_view key, const Where& where)
{
    requireObject(object, where);
    json::Value v;
    if (!object.find(key, v) || v.isNull())
        where.key(key).fail("missing");
    return v;
}

bool optionalMember(const json::Value& object, std::string_view key, json::Value& out)
{
    json::Value v;
    if (!object.isObject() || !object.find(key, v) || v.isNull())
        return false;
    out = v;
    return true;
}

int asInt(const json::Value& value, const Where& where, int lo, int hi)
{
    if (!value.isNumber())
        wrongType(value, where, "a whole number");
    const double d = value.asNumber();
    if (!(d == std::floor(d)) || d < lo || d > hi) {
        where.fail("must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " +
                   formatNumber(d));
    }
    return static_cast<int>(d);
}

double asNumber(const json::Value& value, const Where& where)
{
    if (!value.isNumber())
        wrongType(value, where, "a number");
    return value.asNumber();
}

bool asBool(const json::Value& value, const Where& where)
{
    if (!value.isBool())
        wrongType(value, where, "true or false");
    return value.asBool();
}

std::string_view asString(const json::Value& value, const Where& where)
{
    if (!value.isString())
        wrongType(value, where, "a string");
    return value.asString();
}

std::vector<int> asIntArray(const json::Value& value, const Where& where, int lo, int hi)
{
    if (!value.isArray())
        wrongType(value, where, "an array");
    std::vector<int> out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        out.push_back(asInt(value.at(i), where.index(i), lo, hi));
    return out;
}

int requireInt(const json::Value& object, std::string_view key, const Where& where, int lo, int hi)
{
    return asInt(requireMember(object, key, where), where.key(key), lo, hi);
}

int optionalInt(const json::Value& object, std::string_view key, const Where& where, int fallback, int lo, int hi)
{
    json::Value v;
    return optionalMember(object, key, v) ? asInt(v, where.key(key), lo, hi) : fallback;
}

bool requireBool(const json::Value& object, std::string_view key, const Where& where)
{
    return asBool(requireMember(object, key, where), where.key(key));
}

bool optionalBool(const json::Value& object, std::string_view key, const Where& where, bool fallback)
{
    json::Value v;
    return optionalMember(object, key, v) ? asBool(v, where.key(key)) : fallback;
}

double optionalNumber(const json::Value& object, std::string_view key, const Where& where, double fallback)
{
    json::Value v;
    return optionalMember(object, key, v) ? asNumber(v, where.key(key)) : fallback;
}

} // namespace nam::detail
