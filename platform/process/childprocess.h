#pragma once

// A program run as a separate process, never through a shell: its arguments
// are passed as they are. It starts in a process group of its own, so that a
// Ctrl+C at the terminal reaches only us and we decide how it ends, and it is
// killed if we die. Its standard input is /dev/null; its standard output and
// error are pipes that are read without blocking.

#include <chrono>
#include <cstddef>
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

// The CPU time the process `pid` and its reaped children have used, in
// clock ticks; nothing when it cannot be read (no /proc, a process gone).
[[nodiscard]] std::optional<long long> CpuTicks(pid_t pid);

// What a run may cost before it is ended: a child that passes a bound is
// killed with its group, and the run says which bound it passed.
struct RunLimits {
    // Gathered stdout (`out`) longer than this ends the run; 0 for no bound.
    // Stdout handed to `onStdout` is not held, so not bounded here.
    std::size_t maxStdoutBytes = 0;
    // Of stderr only the last this many bytes are kept; 0 keeps all.
    std::size_t keptStderrBytes = 0;
    // A child that writes nothing and uses no CPU for this long is stalled.
    std::optional<std::chrono::milliseconds> stallAfter;
    // Asked at least every `checkEvery` and after each piece of output; true
    // ends the run (a cancel).
    std::function<bool()> stop;
    std::chrono::milliseconds checkEvery{100};
};

enum class RunStop {
    None,        // the child ended on its own
    OutputLimit, // it printed more than maxStdoutBytes
    Stalled,     // it made no progress for stallAfter
    Stopped      // `stop` asked for the end
};

// A run to the end, with both outputs gathered; stdout goes to `onStdout`
// piece by piece instead when that is given (for long listings).
struct ChildRun {
    bool started = false;
    std::string startError; // when not started
    ChildExit exit;
    std::string out;
    std::string err;               // its last keptStderrBytes when bounded
    bool errCut = false;           // the start of stderr was dropped
    RunStop ended = RunStop::None; // when not None, the child was killed for it
};
[[nodiscard]] ChildRun RunToEnd(const std::vector<std::string>& argv,
                                const std::function<void(std::string_view)>& onStdout = {});
[[nodiscard]] ChildRun RunToEnd(const std::vector<std::string>& argv, const RunLimits& limits,
                                const std::function<void(std::string_view)>& onStdout = {});

} // namespace quillmere::platform
