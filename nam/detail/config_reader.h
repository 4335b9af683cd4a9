#pragma once

// Typed, range-checked reads of config values. Each failure names the key through Where.

#include "nam/detail/json.h"
#include "nam/detail/where.h"

#include <string_view>
#include <vector>

namespace nam::detail {

// The object `value` must be an object; otherwise fails at `where`.
void requireObject(const json::Value& value, const Where& where);

// The member, which must be present and not null.
json::Value requireMember(const json::Value& object, std::string_view key, const Where& where);
// True and sets `out` when the member is present and not null.
bool optionalMember(const json::Value& object, std::string_view key, json::Value& out);

int asInt(const json::Value& value, const Where& where, int lo, int hi);
double asNumber(const json::Value& value, const Where& where);
bool asBool(const json::Value& value, const Where& where);
std::string_view asString(const json::Value& value, const Where& where);
std::vector<int> asIntArray(const json::Value& value, const Where& where, int lo, int hi);

int requireInt(const json::Value& object, std::string_view key, const Where& where, int lo, int hi);
int optionalInt(const json::Value& object, std::string_view key, const Where& where, int fallback, int lo, int hi);
bool requireBool(const json::Value& object, std::string_view key, const Where& where);
bool optionalBool(const json::Value& object, std::string_view key, const Where& where, bool fallback);
double optionalNumber(const json::Value& object, std::string_view key, const Where& where, double fallback);

} // namespace nam::detail
