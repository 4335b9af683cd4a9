#include "recording/SafeReplace.h"

namespace veltrane::recording
{
bool replaceFileSafely(const juce::File& target, const juce::String& text)
{
    const juce::TemporaryFile temp(target, juce::TemporaryFile::useHiddenFile);
    const auto bytes = text.getNumBytesAsUTF8();
    {
        juce::FileOutputStream out(temp.getFile());
        if (out.failedToOpen() || !out.write(text.toRawUTF8(), bytes))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    if (temp.getFile().getSize() != juce::int64(bytes))
        return false;
    return temp.overwriteTargetFileWithTemporary();
}
} // namespace veltrane::recording
