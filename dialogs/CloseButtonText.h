#pragma once

// The text of every overlay card's close button, as UTF-8.
namespace veltrane::ui
{
inline constexpr const char* closeButtonText = "\xe2\x9c\x95"; // ✕
} // namespace veltrane::ui
