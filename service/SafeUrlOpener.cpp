#include "service/SafeUrlOpener.h"

#include "service/api/ServiceAddress.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace veltrane
{
namespace
{
const juce::String notAllowedCharacters = "The address holds characters that an address may not contain.";
const juce::String notHttps = "Only https addresses can be opened, or plain http on this computer.";

bool isHexDigit(juce::juce_wchar c) { return juce::CharacterFunctions::getHexDigitValue(c) >= 0; }

bool isUnreservedOrReserved(juce::juce_wchar c)
{
    // RFC 3986: unreserved, gen-delims and sub-delims; '%' is checked with the two digits that must follow it.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || juce::String("-._~:/?#[]@!$&'()*+,;=").containsChar(c);
}

bool holdsOnlyAddressCharacters(const juce::String& address)
{
    const int length = address.length();
    for (int i = 0; i < length; ++i)
    {
        const auto c = address[i];
        if (c == '%')
        {
            if (i + 2 >= length || !isHexDigit(address[i + 1])
                || !isHexDigit(address[i + 2]))
                return false;
            i += 2;
        }
        else if (!isUnreservedOrReserved(c))
        {
            return false;
        }
    }
    return true;
}

juce::String startXdgOpen(const juce::String& target, const ProgramStarter& start)
{
    if (!start(juce::StringArray { "xdg-open", target }))
        return "Couldn't start xdg-open to open it.";
    return {};
}

// The program's path as the shell's PATH search would find it; empty when there is none.
std::string findOnPath(const juce::String& program)
{
    const std::string name = program.toStdString();
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    juce::StringArray folders;
    folders.addTokens(juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin"), ":", {});
    for (const auto& folder : folders)
    {
        const std::string candidate = (folder.isEmpty() ? juce::String(".") : folder).toStdString() + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}
} // namespace

juce::String checkExternalUrl(const juce::String& address)
{
    if (address.isEmpty())
        return "There is no address to open.";
    if (!holdsOnlyAddressCharacters(address))
        return notAllowedCharacters;

    const auto scheme = address.upToFirstOccurrenceOf(":", false, false).toLowerCase();
    const auto rest = address.fromFirstOccurrenceOf(":", false, false);
    if ((scheme != "https" && scheme != "http") || !rest.startsWith("//"))
        return notHttps;
    const auto host = hostOfAddress(address);
    if (host.isEmpty())
        return "The address names no host.";
    if (scheme == "http" && !isLoopbackHost(host))
        return notHttps;
    return {};
}

juce::String openExternalUrl(const juce::String& address) { return openExternalUrl(address, startDetachedProgram); }

juce::String openExternalUrl(const juce::String& address, const ProgramStarter& start)
{
    if (auto refusal = checkExternalUrl(address); refusal.isNotEmpty())
        return refusal;
    return startXdgOpen(address, start);
}

juce::String openFolder(const juce::File& folder) { return openFolder(folder, startDetachedProgram); }

juce::String openFolder(const juce::File& folder, const ProgramStarter& start)
{
    if (!folder.isDirectory())
        return "The folder " + folder.getFullPathName() + " doesn't exist.";
    // A full path begins with "/", so it can never be read as one of xdg-open's options.
    return startXdgOpen(folder.getFullPathName(), start);
}

bool startDetachedProgram(const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;
    const std::string program = findOnPath(arguments[0]);
    if (program.empty())
        return false;

    // Everything the child needs is prepared before the fork: between fork and exec only async-signal-safe calls.
    std::vector<std::string> texts;
    for (const auto& argument : arguments)
        texts.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // The intermediate child exits at once, so the program is adopted by init and never left as our zombie, and
    // nothing here waits for a browser that stays in the foreground.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
        {
            const int devNull = ::open("/dev/null", O_RDWR);
            if (devNull >= 0)
            {
                ::dup2(devNull, STDIN_FILENO);
                ::dup2(devNull, STDOUT_FILENO);
            }
            // The host's own descriptors (devices, sockets) are not the program's business.
            ::close_range(3, ~0U, 0);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }

    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
} // namespace veltrane
