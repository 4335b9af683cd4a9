#include "recording/PathChecks.h"

#include <filesystem>

namespace veltrane::recording
{
namespace
{
bool isPlainName(const juce::String& name)
{
    return name.isNotEmpty() && name != "." && name != ".." && !name.containsAnyOf("/\\");
}

std::filesystem::path resolved(const juce::File& f)
{
    std::error_code ignored;
    return std::filesystem::weakly_canonical(std::filesystem::path(f.getFullPathName().toStdString()), ignored);
}
} // namespace

bool isDirectChildOf(const juce::File& child, const juce::File& parent)
{
    if (child == juce::File() || parent == juce::File() || !isPlainName(child.getFileName()))
        return false;
    if (!child.isAChildOf(parent))
        return false;
    const auto childParent = resolved(child.getParentDirectory());
    return !childParent.empty() && childParent == resolved(parent);
}
} // namespace veltrane::recording
