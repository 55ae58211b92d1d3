// Start-up of the calculator window against a bare Qt window of the same size
// with one label, side by side: time from process start to the first result
// painted, and peak resident memory. Runs each many times, alternating, and
// prints medians, the fastest runs, and ratios.
// Usage: startup_bench [runs]   (QT_QPA_PLATFORM defaults to offscreen)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Sample {
    double milliseconds = 0;
    double peakMegabytes = 0;
};

long long MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool RunOnce(const std::string& probe, const char* mode, Sample& sample) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return false;
    }
    const long long started = MonotonicNanoseconds();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execl(probe.c_str(), probe.c_str(), mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[64] = {};
    ssize_t got = 0;
    for (ssize_t n; got < static_cast<ssize_t>(sizeof buffer) - 1 &&
                    (n = read(pipeFds[0], buffer + got,
                              sizeof buffer - 1 - static_cast<std::size_t>(got))) > 0;) {
        got += n;
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return false;
    }
    const long long shown = std::atoll(buffer);
    if (shown <= started) {
        return false;
    }
    sample.milliseconds = static_cast<double>(shown - started) / 1e6;
    sample.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Fastest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string self = argv[0];
    const std::string probe = self.substr(0, self.find_last_of('/') + 1) + "startup_probe";

    std::vector<double> windowMs, windowMb, bareMs, bareMb;
    for (int i = 0; i < runs + 1; ++i) {
        Sample window, bare;
        if (!RunOnce(probe, "window", window) || !RunOnce(probe, "bare", bare)) {
            std::fprintf(stderr, "startup_bench: a probe run failed\n");
            return 1;
        }
        if (i == 0) {
            continue; // warms the file cache for both
        }
        windowMs.push_back(window.milliseconds);
        windowMb.push_back(window.peakMegabytes);
        bareMs.push_back(bare.milliseconds);
        bareMb.push_back(bare.peakMegabytes);
    }
    const double tw = Median(windowMs), tb = Median(bareMs);
    const double mw = Median(windowMb), mb = Median(bareMb);
    std::printf("runs: %d each, platform %s\n", runs, std::getenv("QT_QPA_PLATFORM"));
    std::printf("first result shown: window %.1f ms, bare label %.1f ms, ratio %.3f\n", tw, tb,
                tw / tb);
    // On a busy machine the fastest runs compare best: noise only adds time.
    std::printf("fastest run:        window %.1f ms, bare label %.1f ms, ratio %.3f\n",
                Fastest(windowMs), Fastest(bareMs), Fastest(windowMs) / Fastest(bareMs));
    std::printf("peak memory:        window %.1f MB, bare label %.1f MB, ratio %.3f\n", mw, mb,
                mw / mb);
    return 0;
}
