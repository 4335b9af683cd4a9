#include "recording/FreedesktopTrash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace veltrane::recording
{
namespace
{
struct TrashDir
{
    juce::File root;       // holds files/ and info/
    juce::File pathBase;   // Path= is relative to this, or absolute when it is the null file
};

bool deviceOf(const juce::File& f, dev_t& device)
{
    struct stat st{};
    if (::lstat(f.getFullPathName().toRawUTF8(), &st) != 0)
        return false;
    device = st.st_dev;
    return true;
}

juce::File homeTrashRoot()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath(dataHome) ? juce::File(dataHome) : juce::File("~/.local/share");
    return base.getChildFile("Trash");
}

// The mount point of the file system that holds item: the last parent on the same device.
juce::File topDirectoryOf(const juce::File& item)
{
    dev_t itemDevice{};
    if (!deviceOf(item, itemDevice))
        return {};
    auto top = item.getParentDirectory();
    for (;;)
    {
        const auto up = top.getParentDirectory();
        dev_t upDevice{};
        if (up == top || !deviceOf(up, upDevice) || upDevice != itemDevice)
            return top;
        top = up;
    }
}

bool makePrivateDirectory(const juce::File& dir)
{
    if (!dir.isDirectory() && !dir.createDirectory())
        return false;
    return ::chmod(dir.getFullPathName().toRawUTF8(), 0700) == 0 || dir.isDirectory();
}

juce::String deletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool writeWhole(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        const auto n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return ::fsync(fd) == 0;
}

// Claims a name in info/ with an exclusive create, writes the .trashinfo, then renames the item into files/.
// Leaves nothing behind when it fails; errnoOut holds the rename's error.
bool trashInto(const TrashDir& trash, const juce::File& item, int& errnoOut)
{
    const auto files = trash.root.getChildFile("files");
    const auto info = trash.root.getChildFile("info");
    if (!makePrivateDirectory(trash.root) || !makePrivateDirectory(files) || !makePrivateDirectory(info))
    {
        errnoOut = EACCES;
        return false;
    }

    const auto path = trash.pathBase == juce::File() ? item.getFullPathName()
                                                     : item.getRelativePathFrom(trash.pathBase);
    const std::string content = std::string("[Trash Info]\nPath=") + trashInfoPathValue(path).toStdString()
                                + "\nDeletionDate=" + deletionDate().toStdString() + "\n";

    const auto name = item.getFileName();
    for (int n = 1; n < 10000; ++n)
    {
        const auto candidate = n == 1 ? name : name + "." + juce::String(n);
        const auto infoFile = info.getChildFile(candidate + ".trashinfo");
        const int fd = ::open(infoFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            errnoOut = errno;
            return false;
        }
        const auto target = files.getChildFile(candidate);
        const bool written = writeWhole(fd, content);
        ::close(fd);
        if (!written)
        {
            errnoOut = EIO;
            infoFile.deleteFile();
            return false;
        }
        if (target.exists())
        {
            infoFile.deleteFile();
            continue;
        }
        if (::rename(item.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
            return true;
        errnoOut = errno;
        infoFile.deleteFile();
        return false;
    }
    errnoOut = EEXIST;
    return false;
}
} // namespace

juce::String trashInfoPathValue(const juce::String& path)
{
    static const char* hex = "0123456789ABCDEF";
    juce::String out;
    for (const auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = static_cast<unsigned char>(*p);
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                                || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (unreserved)
            out << juce::String::charToString(juce::juce_wchar(c));
        else
            out << "%" << juce::String::charToString(juce::juce_wchar(hex[c >> 4]))
                << juce::String::charToString(juce::juce_wchar(hex[c & 15]));
    }
    return out;
}

bool moveToFreedesktopTrash(const juce::File& item, juce::String& error)
{
    if (!item.exists())
    {
        error = item.getFullPathName() + " does not exist.";
        return false;
    }

    int why = 0;
    if (trashInto({homeTrashRoot(), {}}, item, why))
        return true;

    if (why == EXDEV)
    {
        // Another file system: its own top-level trash, with Path= relative to its top directory.
        const auto top = topDirectoryOf(item);
        if (top != juce::File())
        {
            const auto uidTrash = top.getChildFile(".Trash-" + juce::String(int(::getuid())));
            if (trashInto({uidTrash, top}, item, why))
                return true;
        }
    }
    error = juce::String(std::strerror(why));
    return false;
}
} // namespace veltrane::recording
