#include "stopsignals.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quillmere::cli {
namespace {

// The signal that asked us to stop, written by the handler; and a pipe the
// handler writes to, so that a poll() wakes at once.
volatile std::sig_atomic_t stopSignal = 0;
int wakeWrite = -1;

extern "C" void OnStopSignal(int signal) {
    const int saved = errno;
    stopSignal = signal;
    if (wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeWrite, &byte, 1);
    }
    errno = saved;
}

} // namespace

StopSignals::StopSignals() {
    stopSignal = 0;
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeWrite = pipe_[1];
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &action, &previous_[i]);
    }
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    wakeWrite = -1;
    for (const int fd : pipe_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

int StopSignals::Caught() {
    return stopSignal;
}

} // namespace quillmere::cli
