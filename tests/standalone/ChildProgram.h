#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace veltrane::testing
{
// How a child program ended.
struct ExitStatus
{
    bool exited = false; // ended through exit(); otherwise killed by `signal`
    int code = -1;
    int signal = 0;

    bool cleanZero() const { return exited && code == 0; }
    std::string describe() const;
};

// One program started with an explicit environment; its output (stdout and stderr) goes to a log file. A child
// that is still running when this object goes is stopped (SIGTERM, then SIGKILL) and reaped, so no test leaves a
// process behind.
class ChildProgram
{
public:
    // `arguments[0]` is the program's absolute path. Throws std::runtime_error when it cannot be started.
    ChildProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                 std::string logPath);
    ~ChildProgram();

    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    pid_t pid() const { return childPid; }
    bool isRunning();
    void sendSignal(int signalNumber);

    // Waits at most `bound` for the child to end; empty when it is still running then.
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds bound);

    // Asks politely with SIGTERM, then kills after `grace`.
    ExitStatus stop(std::chrono::milliseconds grace);

    // True once the child has installed its own handler for `signalNumber` (read from /proc); false when it ended
    // or `bound` ran out first.
    bool waitUntilHandling(int signalNumber, std::chrono::milliseconds bound);

    std::string output() const;
    const std::string& logPath() const { return log; }

private:
    bool reap(int options);

    pid_t childPid = -1;
    std::optional<ExitStatus> status;
    std::string log;
};

// Runs a short helper program to its end (killed after `bound`) and returns its status and output.
struct CompletedRun
{
    ExitStatus status;
    std::string output;
};
CompletedRun runToCompletion(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                             const std::string& logPath, std::chrono::milliseconds bound);
} // namespace veltrane::testing
