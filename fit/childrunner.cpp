#include "childrunner.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace quillmere::fit {
namespace {

// utime + stime of /proc/<pid>/stat, the 14th and 15th fields; the second
// field, the name in parentheses, may hold spaces.
std::optional<double> ProcessorSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text)) {
        return std::nullopt;
    }
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            user = std::stoull(field);
        } else if (i == 15) {
            system = std::stoull(field);
        }
    }
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (!fields || ticks <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(user + system) / static_cast<double>(ticks);
}

class Process final : public RunningChild {
public:
    explicit Process(platform::ChildProcess child) : child_(std::move(child)) {}

    [[nodiscard]] std::vector<int> WatchedFds() const override {
        std::vector<int> fds;
        for (const int fd : {child_.StdoutFd(), child_.StderrFd()}) {
            if (fd >= 0) {
                fds.push_back(fd);
            }
        }
        return fds;
    }
    bool Read(std::string& out, std::string& err) override {
        const bool outOpen = child_.ReadStdout(out);
        const bool errOpen = child_.ReadStderr(err);
        return outOpen || errOpen;
    }
    [[nodiscard]] std::optional<platform::ChildExit> TryWait() override { return child_.TryWait(); }
    platform::ChildExit Wait() override { return child_.Wait(); }
    void Terminate() override { child_.Terminate(); }
    void Kill() override { child_.Kill(); }
    [[nodiscard]] std::optional<double> CpuSeconds() const override {
        try {
            return ProcessorSeconds(child_.Pid());
        } catch (const std::exception&) { // a field that is no number
            return std::nullopt;
        }
    }

private:
    platform::ChildProcess child_;
};

class Runner final : public ChildRunner {
public:
    std::unique_ptr<RunningChild> Start(const std::vector<std::string>& argv,
                                        std::string& error) override {
        std::optional<platform::ChildProcess> child = platform::ChildProcess::Start(argv, error);
        if (!child) {
            return nullptr;
        }
        return std::make_unique<Process>(std::move(*child));
    }
};

} // namespace

std::unique_ptr<ChildRunner> ProcessRunner() {
    return std::make_unique<Runner>();
}

} // namespace quillmere::fit
