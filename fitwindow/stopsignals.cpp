/*
 * Turns SIGTERM, SIGHUP and SIGINT into the Stopped signal through a pipe. The handler writes the
 * signal number as one byte to a nonblocking pipe, and a QSocketNotifier on the read end calls
 * Drain in the event loop. writeEnd is shared by the whole process, so a second instance finds it
 * set and installs nothing.
 */
#include "stopsignals.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quillmere::fitwindow {

namespace {

// The write end of the installed instance's pipe, for the handler.
volatile std::sig_atomic_t writeEnd = -1;

void Heard(int signal) {
    const int saved = errno; // the code interrupted may be about to read it
    const auto byte = static_cast<unsigned char>(signal);
    // The pipe is nonblocking, so if it is full the byte is lost instead of the handler blocking.
    [[maybe_unused]] const auto written = ::write(writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    // Installed() stays false when another instance holds writeEnd or when pipe2 fails.
    if (writeEnd >= 0 || ::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    writeEnd = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &StopSignals::Drain);
    struct sigaction action = {};
    action.sa_handler = Heard;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by these signals resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &oldTerm_);
    sigaction(SIGHUP, &action, &oldHangUp_);
    sigaction(SIGINT, &action, &oldInterrupt_);
}

StopSignals::~StopSignals() {
    if (!notifier_) {
        return;
    }
    sigaction(SIGTERM, &oldTerm_, nullptr);
    sigaction(SIGHUP, &oldHangUp_, nullptr);
    sigaction(SIGINT, &oldInterrupt_, nullptr);
    notifier_.reset();
    // The old handlers are back before writeEnd is cleared and the pipe is closed.
    writeEnd = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void StopSignals::Drain() {
    unsigned char byte = 0;
    // Reads until the pipe is empty, emitting one Stopped for each byte, so several queued signals
    // are all heard.
    while (::read(pipe_[0], &byte, 1) == 1) {
        emit Stopped(byte);
    }
}

} // namespace quillmere::fitwindow
