// Quillmere Fit: makes a video fit a size limit. Takes one optional
// argument, the video to open (a path, or a file:// address).

#include "fitwindow.h"
#include "productfacts.h"
#include "targetpresets.h"

#include "stopsignals.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(quillmere::product::kFitName));
    QApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QApplication::setApplicationVersion(QString::fromUtf8(quillmere::product::kPackageVersion));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(quillmere::product::kFitAppId));
    QApplication::setWindowIcon(QIcon::fromTheme(QString::fromUtf8(quillmere::product::kFitAppId)));

    quillmere::fitwindow::FitWindowSetup setup;
    const std::filesystem::path installed =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) /
        QUILLMERE_FIT_TARGETS_FROM_BIN;
    setup.targets = quillmere::budget::LoadTargetPresets(
        quillmere::budget::TargetPresetsPath(installed.lexically_normal()));

    quillmere::fitwindow::FitWindow window(std::move(setup));

    // At log-out the encode is cancelled and its files removed; no question is asked.
    quillmere::fitwindow::StopSignals stopSignals;
    QObject::connect(&stopSignals, &quillmere::fitwindow::StopSignals::Stopped, &window,
                     &quillmere::fitwindow::FitWindow::StopForLogout);

    window.show();
    window.activateWindow();
    // Several videos given make a queue.
    const QStringList arguments = QApplication::arguments().mid(1);
    if (!arguments.isEmpty()) {
        window.OpenSeveral(arguments);
    }
    return QApplication::exec();
}
