#pragma once

#include <juce_graphics/juce_graphics.h>

namespace veltrane
{
// The editor's colour vocabulary; every component and dialog paints with these and defines none of its own.
struct Theme
{
    static inline const juce::Colour backgroundTop { 0xff141216 };
    static inline const juce::Colour backgroundBottom { 0xff08060a };
    static inline const juce::Colour panelTop { 0xff222026 };
    static inline const juce::Colour panelBottom { 0xff100e12 };
    static inline const juce::Colour gold { 0xffdcb46e };
    static inline const juce::Colour accent { 0xffe8b860 };
    static inline const juce::Colour border { 0xff78643c };

    // The account-link dialog's own palette.
    static inline const juce::Colour accentWash { 0x2ee8b860 };
    static inline const juce::Colour ok { 0xff78c882 };
    static inline const juce::Colour error { 0xffdc6e6e };
};

} // namespace veltrane
