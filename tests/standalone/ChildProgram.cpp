#include "ChildProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace veltrane::testing
{
namespace
{
constexpr auto pollStep = std::chrono::milliseconds(10);

std::vector<char*> pointersTo(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const auto& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

ExitStatus decode(int rawStatus)
{
    ExitStatus result;
    if (WIFEXITED(rawStatus))
    {
        result.exited = true;
        result.code = WEXITSTATUS(rawStatus);
    }
    else if (WIFSIGNALED(rawStatus))
    {
        result.signal = WTERMSIG(rawStatus);
    }
    return result;
}

// The "SigCgt" line of /proc/<pid>/status: one bit per signal whose handler the process installed.
std::optional<unsigned long long> caughtSignals(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    return std::nullopt;
}
} // namespace

std::string ExitStatus::describe() const
{
    if (exited)
        return "exit code " + std::to_string(code);
    if (signal != 0)
        return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return "unknown end";
}

ChildProgram::ChildProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                           std::string logPath)
    : log(std::move(logPath))
{
    if (arguments.empty())
        throw std::runtime_error("no program to start");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);

    auto argv = pointersTo(arguments);
    auto envp = pointersTo(environment);
    const int error = posix_spawn(&childPid, arguments[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
    {
        childPid = -1;
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
    }
}

ChildProgram::~ChildProgram()
{
    // Politely first: a JACK server killed outright leaves its shared memory behind.
    if (childPid > 0 && !status)
        stop(std::chrono::milliseconds(2000));
}

bool ChildProgram::reap(int options)
{
    if (status)
        return true;
    int raw = 0;
    pid_t result = 0;
    do
        result = ::waitpid(childPid, &raw, options);
    while (result < 0 && errno == EINTR);
    if (result == childPid)
    {
        status = decode(raw);
        return true;
    }
    return false;
}

bool ChildProgram::isRunning() { return !reap(WNOHANG); }

void ChildProgram::sendSignal(int signalNumber)
{
    if (isRunning())
        ::kill(childPid, signalNumber);
}

std::optional<ExitStatus> ChildProgram::waitForExit(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!reap(WNOHANG))
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(pollStep);
    }
    return status;
}

ExitStatus ChildProgram::stop(std::chrono::milliseconds grace)
{
    sendSignal(SIGTERM);
    if (auto ended = waitForExit(grace))
        return *ended;
    ::kill(childPid, SIGKILL);
    reap(0);
    return *status;
}

bool ChildProgram::waitUntilHandling(int signalNumber, std::chrono::milliseconds bound)
{
    const auto bit = 1ULL << (signalNumber - 1);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (isRunning())
    {
        if (const auto caught = caughtSignals(childPid); caught && (*caught & bit) != 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pollStep);
    }
    return false;
}

std::string ChildProgram::output() const
{
    std::ifstream file(log);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

CompletedRun runToCompletion(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                             const std::string& logPath, std::chrono::milliseconds bound)
{
    std::remove(logPath.c_str());
    ChildProgram child(arguments, environment, logPath);
    CompletedRun run;
    if (auto ended = child.waitForExit(bound))
        run.status = *ended;
    else
        run.status = child.stop(std::chrono::milliseconds(1000));
    run.output = child.output();
    return run;
}
} // namespace veltrane::testing
