// Loaded with LD_PRELOAD into both sides of the start-up benchmark, so both
// end in the same way and neither needs an option of its own. When a widget
// whose text is the awaited result is first painted, it writes
// CLOCK_MONOTONIC in nanoseconds to file descriptor 3 and ends the process
// at once: CPU time and peak memory then stop at the same point on both
// sides.

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QVariant>

#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kReportFd = 3;

class FirstPaintFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            watched->property("text").toString() == QLatin1String("1007 kbps")) {
            seen_ = true;
            // Queued: runs once the paint pass that draws the result is done.
            QMetaObject::invokeMethod(this, &FirstPaintFilter::Report, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static void Report() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        char line[32];
        const int length =
            std::snprintf(line, sizeof line, "%lld\n",
                          static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        const bool written = length > 0 && write(kReportFd, line, static_cast<size_t>(length)) ==
                                               static_cast<ssize_t>(length);
        _exit(written ? 0 : 3);
    }

    bool seen_ = false;
};

void InstallFirstPaintFilter() {
    // Parented to the application object, which outlives every paint.
    QCoreApplication::instance()->installEventFilter(
        new FirstPaintFilter(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaintFilter)
