#include "recording/WavLengthRepair.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace veltrane::recording
{
namespace
{
bool hasTag(juce::FileInputStream& in, juce::int64 position, const char* tag)
{
    char bytes[4]{};
    return in.setPosition(position) && in.read(bytes, 4) == 4 && std::memcmp(bytes, tag, 4) == 0;
}

bool writeLittleEndian32(juce::FileOutputStream& out, juce::int64 position, juce::uint32 value)
{
    return out.setPosition(position) && out.writeInt(int(value));
}
} // namespace

juce::int64 repairWavLength(const juce::File& file, juce::int64 dataStart, int bytesPerFrame)
{
    const auto size = file.getSize();
    if (bytesPerFrame <= 0 || dataStart < 12 || size < dataStart)
        return -1;
    {
        juce::FileInputStream in(file);
        if (!in.openedOk() || !hasTag(in, 0, "RIFF") || !hasTag(in, 8, "WAVE") || !hasTag(in, dataStart - 8, "data"))
            return -1;
    }

    const juce::int64 frames = (size - dataStart) / bytesPerFrame;
    const juce::int64 dataBytes = frames * bytesPerFrame;
    const juce::int64 paddedEnd = dataStart + dataBytes + (dataBytes & 1);
    if (paddedEnd - 8 > juce::int64(0xffffffffu))
        return -1;

    // Cutting and rewriting eight header bytes needs no new space on a full disk.
    if (size > paddedEnd && ::truncate(file.getFullPathName().toRawUTF8(), off_t(paddedEnd)) != 0)
        return -1;

    // An odd data length keeps its pad byte when it is there; none is added on a disk that may be full.
    const auto end = std::min(size, paddedEnd);
    juce::FileOutputStream out(file);
    if (out.failedToOpen())
        return -1;
    if (!writeLittleEndian32(out, 4, juce::uint32(end - 8))
        || !writeLittleEndian32(out, dataStart - 4, juce::uint32(dataBytes)))
        return -1;
    out.flush();
    return out.getStatus().wasOk() ? frames : -1;
}
} // namespace veltrane::recording
