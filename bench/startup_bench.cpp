// Start-up of the calculator as built against a separate minimal Qt program
// (a window of the same size with one label): wall time from process start
// to the first paint of the result, CPU time and peak resident memory up to
// that point. Both run with the same first-paint probe preloaded and the same
// environment. They run in pairs, the order alternating from pair to pair,
// and the figures are medians of the pair ratios.
// Usage: startup_bench [pairs]   (QT_QPA_PLATFORM defaults to offscreen)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kReportFd = 3; // where the probe writes its time stamp
constexpr int kTimeoutMs = 30000;

struct Sample {
    double wallMs = 0;
    double cpuMs = 0;
    double peakMiB = 0;
};

long long MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double Milliseconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

std::optional<Sample> RunOnce(const char* program) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const long long started = MonotonicNanoseconds();
    const pid_t child = fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        // dup2 clears close-on-exec on the copy, so only fd 3 stays open.
        dup2(pipeFds[1], kReportFd);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        setenv("LD_PRELOAD", QUILLMERE_FIRSTPAINT_PROBE, 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[64] = {};
    std::size_t got = 0;
    pollfd watch{pipeFds[0], POLLIN, 0};
    while (got < sizeof buffer - 1 && poll(&watch, 1, kTimeoutMs) > 0) {
        const ssize_t n = read(pipeFds[0], buffer + got, sizeof buffer - 1 - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    close(pipeFds[0]);
    if (got == 0) {
        kill(child, SIGKILL); // never painted the result
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    const long long shown = std::atoll(buffer);
    if (shown <= started) {
        return std::nullopt;
    }
    Sample sample;
    sample.wallMs = static_cast<double>(shown - started) / 1e6;
    sample.cpuMs = Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime);
    sample.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    return sample;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Series {
    std::vector<double> program, minimal, ratio;

    void Add(double programValue, double minimalValue) {
        program.push_back(programValue);
        minimal.push_back(minimalValue);
        ratio.push_back(programValue / minimalValue);
    }
    void Print(const char* what, const char* unit) const {
        std::printf("%-12s calculator %7.1f %s, minimal %7.1f %s, median pair ratio %.3f\n", what,
                    Median(program), unit, Median(minimal), unit, Median(ratio));
    }
};

} // namespace

int main(int argc, char* argv[]) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    Series wall, cpu, memory;
    for (int i = 0; i <= pairs; ++i) {
        const bool programFirst = i % 2 == 0;
        std::optional<Sample> program, minimal;
        if (programFirst) {
            program = RunOnce(QUILLMERE_PROGRAM);
        }
        minimal = RunOnce(QUILLMERE_MINIMAL_PROGRAM);
        if (!programFirst) {
            program = RunOnce(QUILLMERE_PROGRAM);
        }
        if (!program || !minimal) {
            std::fprintf(stderr, "startup_bench: a run did not reach its first result\n");
            return 1;
        }
        if (i == 0) {
            continue; // warms the file cache for both
        }
        wall.Add(program->wallMs, minimal->wallMs);
        cpu.Add(program->cpuMs, minimal->cpuMs);
        memory.Add(program->peakMiB, minimal->peakMiB);
    }
    std::printf("start-up to the first result painted: %d pairs, platform %s\n", pairs,
                std::getenv("QT_QPA_PLATFORM"));
    wall.Print("wall time", "ms ");
    cpu.Print("CPU time", "ms ");
    memory.Print("peak memory", "MiB");
    return 0;
}
