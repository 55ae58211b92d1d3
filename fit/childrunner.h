#pragma once

// How a fit job starts its children (ffmpeg, ffprobe): an interface, so that
// the job's states (cancelling, failures, a full disk, a short file, the
// cleanup) are driven in tests by a fake that writes files of chosen sizes,
// and in the programs by real processes.

#include "childprocess.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::fit {

class RunningChild {
public:
    virtual ~RunningChild() = default;
    // The fds to watch for reading; empty when there is nothing to wait for.
    [[nodiscard]] virtual std::vector<int> WatchedFds() const = 0;
    // Appends what can be read now without blocking; false once both
    // outputs are at their end.
    virtual bool Read(std::string& out, std::string& err) = 0;
    [[nodiscard]] virtual std::optional<platform::ChildExit> TryWait() = 0;
    virtual platform::ChildExit Wait() = 0;
    virtual void Terminate() = 0; // SIGTERM to its group
    virtual void Kill() = 0;      // SIGKILL to its group
    // The processor time it has used, in seconds, where it can be read.
    [[nodiscard]] virtual std::optional<double> CpuSeconds() const = 0;
};

class ChildRunner {
public:
    virtual ~ChildRunner() = default;
    // Nothing, with `error` set, when the program cannot be started.
    [[nodiscard]] virtual std::unique_ptr<RunningChild> Start(const std::vector<std::string>& argv,
                                                              std::string& error) = 0;
};

// Real processes, through platform::ChildProcess.
[[nodiscard]] std::unique_ptr<ChildRunner> ProcessRunner();

} // namespace quillmere::fit
