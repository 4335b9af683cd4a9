#pragma once

#include <juce_graphics/juce_graphics.h>

// Every font the editor draws with comes from here, so one place decides the typeface. JUCE 7 on Linux has no glyph
// fallback, so the default sans-serif face must itself hold the design's symbols (● ⚙ ▸ × ⚠ → ✕ — · …); DejaVu Sans
// does, and is made the default whenever it is installed.
namespace veltrane::fonts
{
inline constexpr const char* preferredSansFamily = "DejaVu Sans";

juce::Font plain(float height);
juce::Font bold(float height);
juce::Font italic(float height);

// Makes the preferred family the framework's default sans-serif face for this module, so text that the framework's
// own widgets draw (button labels, for one) gets it too. Idempotent; message thread.
void installDefaultTypeface();

// The real family behind the default sans-serif name, as the framework resolves it now.
juce::String resolvedSansFamily();
} // namespace veltrane::fonts
