#pragma once

#include <JuceHeader.h>

#include <cstdio>

namespace veltrane::testing
{
// A component as it draws itself, children included, at `scale` times its size.
inline juce::Image snapshot(juce::Component& c, float scale = 1.0f)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, scale);
}

// Writes the picture as a PNG file, replacing any earlier one, and prints a line naming the file.
inline bool writePng(const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    const bool ok = out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
    std::printf("%s %s (%d x %d)\n", ok ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8(), image.getWidth(),
                image.getHeight());
    return ok;
}

inline bool writePng(juce::Component& c, const juce::File& file) { return writePng(snapshot(c), file); }
} // namespace veltrane::testing
