#pragma once

// The tone summary's texts.
namespace veltrane::summarytext
{
inline constexpr const char* bestFor = "BEST FOR";
inline constexpr const char* signalChain = "SIGNAL CHAIN";
inline constexpr const char* ampMode = "AMP MODE";
inline constexpr const char* noBestFor = "\xe2\x80\x94";                               // —
inline constexpr const char* separator = "  \xe2\x96\xb8  ";                           // two spaces, ▸, two spaces
inline constexpr const char* noEffects = "\xe2\x80\x94 (no effects active) \xe2\x80\x94"; // — (no effects active) —
} // namespace veltrane::summarytext
