#include "editor/EditorFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace veltrane::fonts
{
namespace
{
bool preferredFamilyInstalled()
{
    static const bool installed = juce::Font::findAllTypefaceNames().contains(preferredSansFamily);
    return installed;
}

// DejaVu calls its slanted face "Oblique"; asking for "Italic" would silently give the upright face.
juce::String italicStyleName()
{
    static const juce::String style = [] {
        if (preferredFamilyInstalled())
            for (auto& s : juce::Font::findAllTypefaceStyles(preferredSansFamily))
                if (s.equalsIgnoreCase("Oblique") || s.equalsIgnoreCase("Italic"))
                    return s;
        return juce::String("Italic");
    }();
    return style;
}
} // namespace

juce::Font plain(float height) { return juce::Font(height, juce::Font::plain); }

juce::Font bold(float height) { return juce::Font(height, juce::Font::bold); }

juce::Font italic(float height)
{
    return juce::Font(juce::Font::getDefaultSansSerifFontName(), italicStyleName(), height);
}

void installDefaultTypeface()
{
    // The framework resolves every font through its default look-and-feel, whichever one a component uses; setting
    // the same name again is free.
    if (preferredFamilyInstalled())
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName(preferredSansFamily);
}

juce::String resolvedSansFamily()
{
    if (auto face = juce::Font().getTypefacePtr())
        return face->getName();
    return {};
}
} // namespace veltrane::fonts
