#include "support/VirtualDisplay.h"

#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace veltrane::testing
{
namespace
{
// Display numbers from here up; never :0, which the framework falls back to when DISPLAY is empty, so a headless
// test running beside this one can never find this server.
constexpr int firstDisplayNumber = 64;
constexpr int lastDisplayNumber = 127;
} // namespace

VirtualDisplay::VirtualDisplay(int width, int height)
{
    for (int number = firstDisplayNumber; number <= lastDisplayNumber && displayName.empty(); ++number)
    {
        if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
            continue;
        if (!start(number, width, height))
            break;
    }
}

bool VirtualDisplay::start(int number, int width, int height)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;

    // Xvfb writes the display number to the descriptor given by -displayfd once it accepts connections.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args { "Xvfb", ":" + std::to_string(number), "-displayfd", std::to_string(fds[1]),
                                    "-screen", "0", screen, "-nolisten", "tcp", "-noreset" };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    serverPid = fork();
    if (serverPid == 0)
    {
        // The server goes with this process however it ends, so a crash never leaves a display behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0)
            dup2(devNull, STDERR_FILENO);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    if (serverPid < 0)
    {
        close(fds[0]);
        return false;
    }

    // A bound that only catches a server that never comes up.
    std::string reported;
    pollfd p { fds[0], POLLIN, 0 };
    while (poll(&p, 1, 20000) > 0)
    {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        reported += c;
    }
    close(fds[0]);
    if (!reported.empty())
    {
        displayName = ":" + reported;
        return true;
    }

    // Taken meanwhile, or no Xvfb at all (exit 127): reap it; only the first case is worth another number.
    int status = 0;
    waitpid(serverPid, &status, 0);
    serverPid = -1;
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

VirtualDisplay::~VirtualDisplay()
{
    if (serverPid <= 0)
        return;
    kill(serverPid, SIGTERM);
    int status = 0;
    waitpid(serverPid, &status, 0);
}
} // namespace veltrane::testing
