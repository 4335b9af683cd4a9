#pragma once

// What the credits dialog says, as UTF-8: the works this build is really made of, and the captures it plays.
namespace veltrane::ui::creditstext
{
inline constexpr const char* heading = "CREDITS & LICENSES";
inline constexpr const char* subtitle = "The work Veltrane is built on";
inline constexpr const char* capturesHeading = "AMP CAPTURES";
inline constexpr const char* capturesNote =
    "Veltrane ships no captures. Each amp model plays the neural capture (.nam file) named below that you put in "
    "the Profiles folder; it stays the work of whoever made it, under their licence.";
inline constexpr const char* softwareHeading = "SOFTWARE";
inline constexpr const char* licenceNote =
    "Veltrane is free software: the combined work is licensed under the GPL-3.0-or-later, and each work above keeps "
    "its own licence. The full texts are in the Licenses folder.";
inline constexpr const char* licensesButton = "Open Licenses Folder";
inline constexpr const char* sourcePrefix = "Source code available on request - ";
inline constexpr const char* close = "\xe2\x9c\x95";

// One amp model: its name, the amplifier its capture file was made from, and who provides that file.
struct CaptureRow
{
    const char* model;
    const char* amplifier;
    const char* provider;
};

// In the order of the amp_model choices; the file each model plays comes from the engine's table.
inline constexpr CaptureRow captures[] = {
    { "Clean Fender", "Fender Twin Reverb \xe2\x80\x94 normal channel, bright", "your .nam file" },
    { "Vox AC30", "Vox AC15 Top Boost", "your .nam file" },
    { "Marshall Plexi", "Marshall Plexi \xe2\x80\x94 edge of crunch", "your .nam file" },
    { "Modern Hi-Gain", "Peavey 5150 \xe2\x80\x94 high gain", "your .nam file" },
    { "Fuzz", "Sovtek fuzz stack", "your .nam file" },
    { "Indie Warmth", "Magnatone \xe2\x80\x94 clean", "your .nam file" },
};

struct SoftwareRow
{
    const char* work;
    const char* licence;
};

inline constexpr SoftwareRow software[] = {
    { "JUCE 7.0.5 \xe2\x80\x94 audio plug-in framework (Raw Material Software)", "GPL-3.0" },
    { "VST3 SDK subset bundled with JUCE (Steinberg) \xe2\x80\x94 the VST3 plug-in", "GPL-3.0" },
    { "zita-resampler 1.8.0 (Fons Adriaensen) \xe2\x80\x94 oversampling for the pedals", "GPL-3.0-or-later" },
    { "Veltrane .nam model layer \xe2\x80\x94 our own, kernels after fdlibm and Arm", "GPL-3.0-or-later" },
    { "Veltrane effect modules \xe2\x80\x94 our own", "GPL-3.0-or-later" },
};
} // namespace veltrane::ui::creditstext
