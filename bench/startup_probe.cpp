// Started by startup_bench: builds either the calculator window or a bare
// window of the same size with one label, and writes CLOCK_MONOTONIC in nanoseconds to stdout
// once the first result (or the label) has been painted, then quits.

#include "applicationsetup.h"
#include "mainunit.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QString awaited) : awaited_(std::move(awaited)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && static_cast<QLabel*>(watched)->text() == awaited_) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QString awaited_;
};

} // namespace

int main(int argc, char* argv[]) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "bare") == 0;
    QApplication application(argc, argv);
    if (bare) {
        // A window of the calculator's size, so both pay for the same backing store.
        QWidget window;
        window.resize(593, 250);
        QLabel label(QStringLiteral("1007 kbps"), &window);
        FirstPaint probe(label.text());
        label.installEventFilter(&probe);
        window.show();
        return QApplication::exec();
    }
    SetUpApplication();
    TForm1 form;
    FirstPaint probe(QStringLiteral("1007 kbps"));
    form.VideoBitrate->installEventFilter(&probe);
    form.show();
    form.activateWindow();
    return QApplication::exec();
}
