#pragma once

namespace veltrane
{
// True only when VELTRANE_HEADLESS, trimmed of white space, is exactly "1".
bool isHeadlessMode();
} // namespace veltrane
