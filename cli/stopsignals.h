#pragma once

// SIGINT (Ctrl+C), SIGTERM, SIGHUP, SIGPIPE and SIGQUIT made ours while a long step runs (a
// source read, an encode), and as they were afterwards: the handler only
// notes the signal and wakes a pipe, so that the step ends cleanly, removes
// what it made, and the outcome says which signal stopped it.

#include <array>
#include <csignal>

namespace quillmere::cli {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Readable once a stop signal came, for a poll() to wake on.
    [[nodiscard]] int WakeFd() const { return pipe_[0]; }
    // The signal that asked us to stop since the latest StopSignals began; 0 for none.
    [[nodiscard]] static int Caught();

private:
    // SIGPIPE: the terminal's reader went away (`| head -1`); SIGQUIT: Ctrl+\.
    // Both would end the program without its cleanup.
    static constexpr std::array<int, 5> kSignals{SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT};
    int pipe_[2] = {-1, -1};
    std::array<struct sigaction, kSignals.size()> previous_{};
};

} // namespace quillmere::cli
