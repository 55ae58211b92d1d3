/*
 * Starts a program found on PATH in a forked child that has its own process group and standard
 * input from /dev/null, with stdout and stderr on non-blocking pipes; a third close-on-exec pipe
 * carries back the errno of a failed exec. ChildProcess owns the pid and both read ends. Its
 * reads, TryWait and Wait fill a cached exit, and Release kills and reaps a child not yet reaped.
 * RunToEnd drives one child: it polls both pipes and gathers or forwards the output. It kills the
 * child when output size, a stop callback or a stall passes a bound in RunLimits, then reaps it. A
 * stall is a span with no output and no change in the CPU ticks read from /proc.
 */
#include "childprocess.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The parent's environment, passed unchanged to execve in the child.
extern char** environ;

namespace quillmere::platform {
namespace {

// True only for a regular file the real user may execute; stat follows symlinks, so a link to such
// a file passes, while a directory with its execute bit set fails.
bool IsExecutableFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Closes once and marks the descriptor -1, so repeated calls and the fd < 0 checks elsewhere treat
// it as gone.
void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Any status that is neither an exit nor a signal leaves the defaults: exited false and signal 0,
// the same as ChildExit{}.
ChildExit ExitOf(int status) {
    ChildExit exit;
    if (WIFEXITED(status)) {
        exit.exited = true;
        exit.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        exit.signal = WTERMSIG(status);
    }
    return exit;
}

// Reads what is there without blocking, at most 1 MiB a call so that a fast
// writer cannot grow `into` without bound; false at the end of the pipe.
bool ReadAvailable(int& fd, std::string& into) {
    if (fd < 0) {
        return false;
    }
    // 64 KiB per read and at most 16 reads give the 1 MiB cap per call.
    std::array<char, 65536> buffer{};
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count > 0) {
            into.append(buffer.data(), static_cast<std::size_t>(count));
            continue;
        }
        // A retried EINTR still uses up one of the 16 reads.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Drained for now but still open: the caller polls again.
            return true;
        }
        CloseFd(fd); // end of the pipe, or an error that ends it
        return false;
    }
    // Sixteen reads without reaching EAGAIN: more may be waiting, and the next call continues.
    return true;
}

} // namespace

// PATH entries are tried in order and the first executable match wins. An empty entry, as in
// "/bin::/usr/bin" or from a leading or trailing colon, stands for the current directory. With
// PATH unset, a fixed list is searched.
std::optional<std::string> FindProgram(std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    if (name.find('/') != std::string_view::npos) {
        std::string path(name);
        return IsExecutableFile(path) ? std::optional(path) : std::nullopt;
    }
    const char* searched = std::getenv("PATH");
    const std::string_view folders =
        searched != nullptr ? searched : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // start may reach size() so that a trailing colon still yields a last empty entry. For "/a:",
    // the first pass takes "/a" and sets start to 3. The second finds npos, clamps end to 3, tries
    // "." and sets start to 4, which ends the loop.
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string_view folder = folders.substr(start, end - start);
        std::string candidate =
            (folder.empty() ? std::string(".") : std::string(folder)) + "/" + std::string(name);
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv,
                                                std::string& error) {
    if (argv.empty()) {
        error = "no program given";
        return std::nullopt;
    }
    // A program that cannot be found is reported here, before any pipe or fork.
    const std::optional<std::string> program = FindProgram(argv[0]);
    if (!program) {
        error = argv[0] + ": not found";
        return std::nullopt;
    }
    // Everything the child needs is made before fork: after it, only calls
    // that are safe in a forked child of a threaded process.
    std::vector<char*> pointers;
    // execve needs a null-terminated array of char*; these pointers borrow argv's strings, which
    // stay alive across fork.
    pointers.reserve(argv.size() + 1);
    for (const std::string& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    pointers.push_back(nullptr);
    std::array<int, 2> out{-1, -1};
    std::array<int, 2> err{-1, -1};
    std::array<int, 2> report{-1, -1}; // carries errno of a failed exec
    // O_CLOEXEC keeps these pipes out of the executed program. The dup2 copies onto descriptors 1
    // and 2 drop the flag, so only those copies survive exec. The report pipe's write end closes
    // on a successful exec, and the parent reads that as end of file.
    if (::pipe2(out.data(), O_CLOEXEC) != 0 || ::pipe2(err.data(), O_CLOEXEC) != 0 ||
        ::pipe2(report.data(), O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        // Pipes made before the failing one must be closed too; CloseFd skips the entries still
        // -1.
        for (int* fd : {&out[0], &out[1], &err[0], &err[1], &report[0], &report[1]}) {
            CloseFd(*fd);
        }
        return std::nullopt;
    }
    // Taken before fork so the child can compare it with getppid.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A death signal asked for after the parent has died never fires, so the check follows the
        // prctl: a parent gone before it shows as a different getppid.
        if (::getppid() != parent) {
            ::_exit(127); // the parent is already gone
        }
        // If /dev/null cannot be opened, standard input stays the one inherited.
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
        }
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // Exec keeps ignored dispositions and the blocked mask. These calls reset the listed
        // signals to default and unblock every signal.
        for (const int signal : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGQUIT}) {
            ::signal(signal, SIG_DFL);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(program->c_str(), pointers.data(), environ);
        // Reached only when execve fails: errno goes to the parent through the report pipe, and
        // 127 becomes the exit status.
        const int failure = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &failure, sizeof failure);
        ::_exit(127);
    }
    // The parent drops its copies of the write ends so that each pipe reaches end of file once the
    // child and its descendants close theirs.
    CloseFd(out[1]);
    CloseFd(err[1]);
    CloseFd(report[1]);
    if (pid < 0) {
        error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
        CloseFd(out[0]);
        CloseFd(err[0]);
        CloseFd(report[0]);
        return std::nullopt;
    }
    ::setpgid(pid, pid); // also from here, so that the group exists before any signal
    // This read blocks until the child either execs, which closes the write end and gives 0 bytes,
    // or writes its errno, which gives sizeof(int) bytes.
    int failure = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    CloseFd(report[0]);
    // Exec failed: the child has exited or is about to with 127, so it is reaped at once.
    if (got == sizeof failure) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        CloseFd(out[0]);
        CloseFd(err[0]);
        error = std::string("cannot start ") + argv[0] + ": " + std::strerror(failure);
        return std::nullopt;
    }
    // Non-blocking is set only after exec is known to have succeeded, so ReadAvailable's EAGAIN
    // means drained for now.
    for (const int fd : {out[0], err[0]}) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return ChildProcess(pid, out[0], err[0]);
}

// The moved-from object keeps pid -1 and no descriptors, so its destructor's Release does nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), stdout_(other.stdout_), stderr_(other.stderr_), exit_(other.exit_) {
    other.pid_ = -1;
    other.stdout_ = -1;
    other.stderr_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        // Release comes first: a child this object still owns is killed and reaped before it is
        // replaced.
        Release();
        pid_ = other.pid_;
        stdout_ = other.stdout_;
        stderr_ = other.stderr_;
        exit_ = other.exit_;
        other.pid_ = -1;
        other.stdout_ = -1;
        other.stderr_ = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    Release();
}

void ChildProcess::Release() {
    CloseFd(stdout_);
    CloseFd(stderr_);
    // A child already reaped (exit_ set) is not signalled or waited for again; pid_ is reset
    // either way.
    if (pid_ > 0 && !exit_) {
        Kill();
        Wait();
    }
    pid_ = -1;
}

bool ChildProcess::ReadStdout(std::string& into) {
    return ReadAvailable(stdout_, into);
}

bool ChildProcess::ReadStderr(std::string& into) {
    return ReadAvailable(stderr_, into);
}

std::optional<ChildExit> ChildProcess::TryWait() {
    // Once exit_ is set it is returned without another waitpid, since a reaped pid may be reused
    // by another process.
    if (exit_ || pid_ <= 0) {
        return exit_;
    }
    int status = 0;
    pid_t done = 0;
    do {
        done = ::waitpid(pid_, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    // A result of 0 means the child is still running; an error other than EINTR leaves exit_
    // empty.
    if (done == pid_) {
        exit_ = ExitOf(status);
    }
    return exit_;
}

ChildExit ChildProcess::Wait() {
    if (exit_ || pid_ <= 0) {
        return exit_.value_or(ChildExit{});
    }
    int status = 0;
    pid_t done = 0;
    do {
        done = ::waitpid(pid_, &status, 0);
    } while (done < 0 && errno == EINTR);
    // A waitpid error other than EINTR still records ChildExit{}, so later calls return it and
    // Release does not wait again.
    exit_ = done == pid_ ? ExitOf(status) : ChildExit{};
    return *exit_;
}

void ChildProcess::Terminate() {
    // The negative pid signals the whole group set up in Start, so the child's own children get
    // the signal too; nothing is sent after the child is reaped.
    if (pid_ > 0 && !exit_) {
        ::kill(-pid_, SIGTERM);
    }
}

void ChildProcess::Kill() {
    // The same group signal as Terminate, but SIGKILL cannot be caught or ignored.
    if (pid_ > 0 && !exit_) {
        ::kill(-pid_, SIGKILL);
    }
}

std::optional<long long> CpuTicks(pid_t pid) {
    // /proc/PID/stat: "pid (name) state ..." with utime, stime, cutime and
    // cstime as fields 14 to 17; the name may hold spaces and parentheses.
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    // A single read of at most 1023 bytes.
    std::array<char, 1024> buffer{};
    ssize_t count = 0;
    do {
        count = ::read(fd, buffer.data(), buffer.size() - 1);
    } while (count < 0 && errno == EINTR);
    ::close(fd);
    if (count <= 0) {
        return std::nullopt;
    }
    const std::string_view text(buffer.data(), static_cast<std::size_t>(count));
    // rfind, not find: the last ")" ends the name even when the name holds one, so "12 (a) b) S
    // ..." leaves " S ...".
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    // After ")": state is field 3, so utime (14) is the 12th word after it.
    std::string_view rest = text.substr(close + 1);
    long long ticks = 0;
    // Each pass skips spaces and one word, and fields 14 to 17 are summed. With utime 5, stime 3,
    // cutime 0 and cstime 1 the result is 9.
    for (int field = 3; field <= 17; ++field) {
        const std::size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(begin);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        if (field >= 14) {
            long long value = 0;
            for (const char c : rest.substr(0, end)) {
                // A non-digit such as a minus sign gives nothing. So does a value past 2^50, which
                // keeps value * 10 + 9 well inside long long.
                if (c < '0' || c > '9' || value > (1LL << 50)) {
                    return std::nullopt;
                }
                value = value * 10 + (c - '0');
            }
            ticks += value;
        }
        rest.remove_prefix(end);
    }
    return ticks;
}

ChildRun RunToEnd(const std::vector<std::string>& argv,
                  const std::function<void(std::string_view)>& onStdout) {
    return RunToEnd(argv, RunLimits{}, onStdout);
}

ChildRun RunToEnd(const std::vector<std::string>& argv, const RunLimits& limits,
                  const std::function<void(std::string_view)>& onStdout) {
    using Clock = std::chrono::steady_clock;
    ChildRun run;
    // Start fills startError on failure, and the run returns with started false.
    std::optional<ChildProcess> child = ChildProcess::Start(argv, run.startError);
    if (!child) {
        return run;
    }
    run.started = true;
    bool outOpen = true;
    bool errOpen = true;
    Clock::time_point lastSign = Clock::now(); // of output or of CPU use
    // A first reading, so the first stall check compares against the CPU use at start.
    std::optional<long long> lastTicks = CpuTicks(child->Pid());
    // Kills the group but does not reap it; the Wait after the loops does that.
    const auto end = [&](RunStop why) {
        run.ended = why;
        child->Kill();
    };
    while ((outOpen || errOpen) && run.ended == RunStop::None) {
        // Without stop or stallAfter, poll waits for output with no timeout. Otherwise it waits at
        // most checkEvery, cut to stallAfter, and at least 1 ms: checkEvery 100 ms and stallAfter
        // 30 ms give 30.
        int timeout = -1;
        if (limits.stop || limits.stallAfter) {
            std::chrono::milliseconds wait = limits.checkEvery;
            if (limits.stallAfter) {
                wait = std::min(wait, *limits.stallAfter);
            }
            timeout = static_cast<int>(std::max<long long>(1, wait.count()));
        }
        // A pipe already at end has fd -1, which poll ignores.
        std::array<pollfd, 2> fds{pollfd{child->StdoutFd(), POLLIN, 0},
                                  pollfd{child->StderrFd(), POLLIN, 0}};
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        // EINTR falls through to a read pass; any other poll error ends the loop, and the child is
        // then only waited for.
        if (ready < 0 && errno != EINTR) {
            break;
        }
        // The combined size before the reads shows whether kept stdout or stderr grew.
        const std::size_t before = run.out.size() + run.err.size();
        bool any = false;
        if (outOpen) {
            std::string piece;
            // With onStdout given, stdout is read into a fresh piece and forwarded, so run.out
            // stays empty and maxStdoutBytes never triggers.
            outOpen = child->ReadStdout(onStdout ? piece : run.out);
            if (!piece.empty()) {
                any = true;
                onStdout(piece);
            }
        }
        if (errOpen) {
            errOpen = child->ReadStderr(run.err);
        }
        any = any || run.out.size() + run.err.size() != before;
        // Keeps only the tail: with keptStderrBytes 100 and 250 bytes gathered, the first 150 are
        // erased.
        if (limits.keptStderrBytes > 0 && run.err.size() > limits.keptStderrBytes) {
            run.err.erase(0, run.err.size() - limits.keptStderrBytes);
            run.errCut = true;
        }
        // Checked after a read pass that can add up to 1 MiB, so out may exceed the bound by up to
        // that much when the run ends.
        if (limits.maxStdoutBytes > 0 && run.out.size() > limits.maxStdoutBytes) {
            end(RunStop::OutputLimit);
            break;
        }
        if (limits.stop && limits.stop()) {
            end(RunStop::Stopped);
            break;
        }
        const Clock::time_point now = Clock::now();
        // Output resets the stall clock; failing that, a change in CPU ticks does. An unreadable
        // /proc gives nothing every time, which counts as no change.
        if (any) {
            lastSign = now;
        } else if (limits.stallAfter && (outOpen || errOpen)) {
            const std::optional<long long> ticks = CpuTicks(child->Pid());
            if (ticks != lastTicks) {
                lastTicks = ticks;
                lastSign = now;
            } else if (now - lastSign >= *limits.stallAfter) {
                end(RunStop::Stalled);
                break;
            }
        }
    }
    // Both pipes closed, but the child may live on: it is still bounded.
    while (run.ended == RunStop::None && (limits.stop || limits.stallAfter) && !child->TryWait()) {
        // Sleeps for checkEvery, at most 20 ms, between TryWait calls. Without stop or stallAfter
        // this loop is skipped, and Wait below blocks.
        std::this_thread::sleep_for(std::min(limits.checkEvery, std::chrono::milliseconds(20)));
        if (limits.stop && limits.stop()) {
            end(RunStop::Stopped);
        } else if (limits.stallAfter) {
            const Clock::time_point now = Clock::now();
            const std::optional<long long> ticks = CpuTicks(child->Pid());
            if (ticks != lastTicks) {
                lastTicks = ticks;
                lastSign = now;
            } else if (now - lastSign >= *limits.stallAfter) {
                end(RunStop::Stalled);
            }
        }
    }
    // Reaps the child in every case, including one killed by end().
    run.exit = child->Wait();
    return run;
}

} // namespace quillmere::platform
