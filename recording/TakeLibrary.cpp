/*
 * Decides where takes live on disk and how their folders and stems are named. A title becomes a
 * slug, date and slug form the base of a folder name, and allocateTakeFolder() adds a number by
 * creating the folder itself, so the name is taken by the time it is returned. moveTakeToTrash()
 * removes such a folder again, but only from directly under takesRoot(). The process's shared
 * audio format manager is kept here too.
 */
#include "recording/TakeLibrary.h"

#include "recording/FreedesktopTrash.h"
#include "recording/PathChecks.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace veltrane::recording
{
namespace
{
constexpr int maxSlugLength = 60;
constexpr int maxTakeNumber = 99;

// The decimal number at the start of text, read the way atoi does (leading blanks and a sign allowed, no digits 0).
int leadingNumber(const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const long value = std::strtol(utf8.c_str(), nullptr, 10);
    // Where long is wider than int, the cast below would mangle a huge number, so the value is
    // clamped first.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}
} // namespace

juce::File takesRoot()
{
    const auto root = juce::File::getSpecialLocation(juce::File::userMusicDirectory)
                          .getChildFile("Veltrane")
                          .getChildFile("Takes");
    if (!root.isDirectory())
        root.createDirectory();
    return root;
}

juce::String slugify(const juce::String& title)
{
    const auto lower = title.toLowerCase();
    juce::String slug;
    bool lastWasKept = false;
    for (auto p = lower.getCharPointer(); !p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        {
            slug << juce::String::charToString(c);
            lastWasKept = true;
        }
        else if (lastWasKept)
        {
            // A run of other characters gives one dash, and a leading run none: " Hello, World!"
            // becomes "hello-world-" here and loses the last dash below.
            slug << "-";
            lastWasKept = false;
        }
    }
    while (slug.endsWithChar('-'))
        slug = slug.dropLastCharacters(1);
    if (slug.isEmpty())
        slug = "take";
    // The cut comes last, so a long slug may end with "-".
    return slug.substring(0, maxSlugLength);
}

juce::String stemFileName(const juce::String& prefix, const juce::String& role)
{
    return prefix + "-" + role + ".wav";
}

juce::String stemFileName(const juce::String& prefix, Stem stem)
{
    return stemFileName(prefix, juce::String(stemRoleName(stem)));
}

juce::String takeFolderDate(const juce::Time& localTime)
{
    // getMonth() counts from 0, so March is 2 and becomes "03".
    return juce::String(localTime.getYear()).paddedLeft('0', 4) + "-"
           + juce::String(localTime.getMonth() + 1).paddedLeft('0', 2) + "-"
           + juce::String(localTime.getDayOfMonth()).paddedLeft('0', 2);
}

std::optional<AllocatedTakeFolder> allocateTakeFolder(const juce::File& root, const juce::String& date,
                                                      const juce::String& slug)
{
    if (!root.isDirectory())
        return std::nullopt;

    const auto base = date + "-" + slug + "-take";
    int highest = 0;
    for (const auto& child : root.findChildFiles(juce::File::findDirectories, false, "*"))
    {
        const auto name = child.getFileName();
        // Folders ending in 01 and 03 give 3, and the gap at 02 is not reused. A folder of slug
        // "blues-take-2" also matches the base of "blues", but its rest reads as -2 and leaves
        // highest alone.
        if (name.startsWith(base))
            highest = std::max(highest, leadingNumber(name.substring(base.length())));
    }

    for (int n = std::max(highest, 0) + 1; n <= maxTakeNumber; ++n)
    {
        // Any failure of mkdir moves on to the next number, so a root that cannot be written to
        // ends in nullopt after 99.
        const auto number = juce::String(n).paddedLeft('0', 2);
        const auto folder = root.getChildFile(base + number);
        // One level, failing when the name exists: this is what claims the number against other processes.
        if (::mkdir(folder.getFullPathName().toRawUTF8(), 0777) == 0)
            return AllocatedTakeFolder{folder, slug + "-take" + number, n};
    }
    return std::nullopt;
}

bool moveTakeToTrash(const juce::File& takeFolder, juce::String& error)
{
    if (takeFolder.getFullPathName().isEmpty() || !takeFolder.isDirectory())
        return true;

    const auto stillThere = "Couldn't move that take to the Trash. It's still in " + takeFolder.getFullPathName()
                            + ".";
    // A mistaken path must not send some unrelated folder to the trash.
    if (!isDirectChildOf(takeFolder, takesRoot()))
    {
        error = stillThere + " It isn't a folder of the take library.";
        return false;
    }
    juce::String why;
    if (!moveToFreedesktopTrash(takeFolder, why))
    {
        error = stillThere;
        return false;
    }
    return true;
}

juce::AudioFormatManager& sharedFormatManager()
{
    struct SharedFormats
    {
        // Registering in the constructor of a function-local static makes it happen once, even
        // when several threads make the first call together.
        SharedFormats() { manager.registerBasicFormats(); }
        juce::AudioFormatManager manager;
    };
    static SharedFormats formats;
    return formats.manager;
}
} // namespace veltrane::recording
