#pragma once

// A program run as a separate process, never through a shell: its arguments
// are passed as they are. It starts in a process group of its own, so that a
// Ctrl+C at the terminal reaches only us and we decide how it ends, and it is
// killed if we die. Its standard input is /dev/null; its standard output and
// error are pipes that are read without blocking.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quillmere::platform {

struct ChildExit {
    bool exited = false; // ended by exit(status); else killed by `signal`
    int status = 0;
    int signal = 0;
    [[nodiscard]] bool Succeeded() const { return exited && status == 0; }
};

// The program found on PATH (or the name itself when it holds a slash), or
// nothing when there is no such executable.
[[nodiscard]] std::optional<std::string> FindProgram(std::string_view name);

class ChildProcess {
public:
    // Starts argv[0] with argv. Nothing, with `error` set, when the program is
    // missing or cannot be started.
    [[nodiscard]] static std::optional<ChildProcess> Start(const std::vector<std::string>& argv,
                                                           std::string& error);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running is killed and reaped.
    ~ChildProcess();

    [[nodiscard]] pid_t Pid() const { return pid_; }
    // The read ends, for poll() or an event loop's notifier; -1 once at end.
    [[nodiscard]] int StdoutFd() const { return stdout_; }
    [[nodiscard]] int StderrFd() const { return stderr_; }

    // Appends what can be read now without blocking; false once at the end.
    bool ReadStdout(std::string& into);
    bool ReadStderr(std::string& into);

    // The exit if the child has ended, without waiting.
    [[nodiscard]] std::optional<ChildExit> TryWait();
    // Waits for the end (the pipes should be drained by then).
    ChildExit Wait();

    // Asks the child's group to end (SIGTERM); Kill() forces it (SIGKILL).
    void Terminate();
    void Kill();

private:
    ChildProcess(pid_t pid, int out, int err) : pid_(pid), stdout_(out), stderr_(err) {}
    void Release();

    pid_t pid_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    std::optional<ChildExit> exit_;
};

// A run to the end, with both outputs gathered; stdout goes to `onStdout`
// piece by piece instead when that is given (for long listings).
struct ChildRun {
    bool started = false;
    std::string startError; // when not started
    ChildExit exit;
    std::string out;
    std::string err;
};
[[nodiscard]] ChildRun RunToEnd(const std::vector<std::string>& argv,
                                const std::function<void(std::string_view)>& onStdout = {});

} // namespace quillmere::platform
