#pragma once

#include "nam/detail/json.h"
#include "nam/detail/where.h"

namespace nam::detail {

// Accepts "X.Y.Z" from 0.5.0 to 0.7.x; anything else fails at `where`.
void checkVersion(const json::Value& version, const Where& where);

} // namespace nam::detail
