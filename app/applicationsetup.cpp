#include "applicationsetup.h"

#include "classicmetricsstyle.h"
#include "fontsubstitutes.h"
#include "transparentpicture.h"

#include <QApplication>
#include <QIcon>

void SetUpApplication(const QString& msSansSerifClone) {
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setDesktopFileName(QStringLiteral("example.quillmere.Quillmere"));
    // From pixmaps, not file names: a file name makes QIcon look for icon
    // engine plugins, which costs start-up time for nothing.
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        icon.addPixmap(LoadBuiltInPicture(QStringLiteral(":/icon/quillmere-%1.argb").arg(size)));
    }
    QApplication::setWindowIcon(icon);
    QApplication::setStyle(new TClassicMetricsStyle); // the application takes ownership
    InstallFontSubstitutes(msSansSerifClone);
}
