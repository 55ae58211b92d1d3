#include "applicationsetup.h"

#include "classicmetricsstyle.h"
#include "fontsubstitutes.h"

#include <QApplication>
#include <QIcon>

void SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setDesktopFileName(QStringLiteral("example.quillmere.Quillmere"));
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        icon.addFile(QStringLiteral(":/icon/quillmere-%1.png").arg(size), QSize(size, size));
    }
    QApplication::setWindowIcon(icon);
    QApplication::setStyle(new TClassicMetricsStyle); // the application takes ownership
    InstallFontSubstitutes();
}
