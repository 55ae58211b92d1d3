// Quillmere Fit: makes a video fit a size limit. Takes one optional
// argument, the video to open (a path, or a file:// address).

#include "fitwindow.h"
#include "productfacts.h"
#include "targetpresets.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};

// SIGTERM (the session ending) and SIGHUP: the event loop hears of it
// through a pipe, as a handler may do nothing more.
void StopSignalled(int /*signal*/) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(stopPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere Fit"));
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationVersion(QString::fromUtf8(quillmere::product::kPackageVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("example.quillmere.QuillmereFit"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("example.quillmere.QuillmereFit")));

    quillmere::fitwindow::FitWindowSetup setup;
    const std::filesystem::path installed =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) /
        QUILLMERE_FIT_TARGETS_FROM_BIN;
    setup.targets = quillmere::budget::LoadTargetPresets(
        quillmere::budget::TargetPresetsPath(installed.lexically_normal()));

    quillmere::fitwindow::FitWindow window(std::move(setup));

    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction action = {};
        action.sa_handler = StopSignalled;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGHUP, &action, nullptr);
    }
    QSocketNotifier stopNotifier(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &window, [&window] {
        char byte = 0;
        while (::read(stopPipe[0], &byte, 1) > 0) {
        }
        window.StopForLogout();
    });

    window.show();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        window.Open(arguments.at(1));
    }
    return QApplication::exec();
}
