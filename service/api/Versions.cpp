/*
 * Parses dotted version texts into numbers and compares them part by part, so 1.10 is newer than
 * 1.9.
 */
#include "service/api/Versions.h"

#include <algorithm>

namespace veltrane
{
namespace
{
// A part must fit a signed 64-bit integer; a longer one would wrap and could then compare as newer.
bool fitsInt64(const juce::String& digits)
{
    const juce::String largest = "9223372036854775807";
    // Leading zeros don't count towards the size. Digit texts of equal length sort as their
    // numbers do, so 9223372036854775807 fits and 9223372036854775808 doesn't.
    const auto significant = digits.trimCharactersAtStart("0");
    return significant.length() < largest.length()
           || (significant.length() == largest.length() && significant.compare(largest) <= 0);
}
} // namespace

juce::String runningVersion() { return VELTRANE_VERSION_STRING; }

bool parseVersion(const juce::String& text, std::vector<juce::int64>& numbers)
{
    numbers.clear();
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;

    juce::StringArray parts;
    parts.addTokens(trimmed, ".", "");
    for (const auto& part : parts)
    {
        // "1..2" has an empty middle part and is refused. numbers is cleared so that a failed
        // parse leaves no partial version behind.
        if (part.isEmpty() || ! part.containsOnly("0123456789") || ! fitsInt64(part))
        {
            numbers.clear();
            return false;
        }
        numbers.push_back(part.getLargeIntValue());
    }
    return ! numbers.empty();
}

int compareVersions(const juce::String& a, const juce::String& b)
{
    std::vector<juce::int64> left, right;
    // 0 also stands for "can't tell", so a caller that needs a newer version has to test for 1,
    // not for a difference.
    if (! parseVersion(a, left) || ! parseVersion(b, right))
        return 0;
    const auto length = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < length; ++i)
    {
        // The shorter version is filled up with zeros: 1.5 equals 1.5.0 and is older than 1.5.1.
        const auto x = i < left.size() ? left[i] : 0;
        const auto y = i < right.size() ? right[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
} // namespace veltrane
