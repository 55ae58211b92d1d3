#pragma once

// SIGTERM (the session ending, a log-out), SIGHUP and SIGINT (Ctrl+C in the
// terminal it was started from), heard in Qt's event
// loop: the handler only writes a byte to a pipe, and a socket notifier on
// the pipe emits Stopped. One instance at a time; the handlers it installed
// are undone when it goes.

#include <QObject>
#include <QSocketNotifier>

#include <csignal>
#include <memory>

namespace quillmere::fitwindow {

class StopSignals : public QObject {
    Q_OBJECT

public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    [[nodiscard]] bool Installed() const { return notifier_ != nullptr; }

signals:
    void Stopped(int signal);

private:
    void Drain();

    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction oldTerm_ = {};
    struct sigaction oldHangUp_ = {};
    struct sigaction oldInterrupt_ = {};
};

} // namespace quillmere::fitwindow
