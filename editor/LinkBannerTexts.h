/*
 * Holds the three fixed lines that the banner's paint draws from top to bottom, as compile-time
 * constants.
 */
#pragma once

// The link banner's texts.
namespace veltrane::bannertext
{
inline constexpr const char* title = "PLUGIN NOT LINKED";
inline constexpr const char* invitation = "Click here to link this plugin to your Veltrane account.";
inline constexpr const char* promise = "Presets you load in your browser will then arrive here automatically.";
} // namespace veltrane::bannertext
