#include "applicationsetup.h"

#include "classicmetricsstyle.h"
#include "fontsubstitutes.h"
#include "productfacts.h"
#include "transparentpicture.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

void SetUpApplication(const QString& msSansSerifClone) {
    QApplication::setApplicationName(QString::fromLatin1(quillmere::product::kName));
    QApplication::setDesktopFileName(QString::fromLatin1(quillmere::product::kAppId));
    // From pixmaps, not file names: a file name makes QIcon look for icon
    // engine plugins, which costs start-up time for nothing.
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        icon.addPixmap(LoadBuiltInPicture(QStringLiteral(":/icon/quillmere-%1.argb").arg(size)));
    }
    QApplication::setWindowIcon(icon);
    QApplication::setStyle(new TClassicMetricsStyle); // the application takes ownership
    InstallFontSubstitutes(msSansSerifClone);
    // The window's own font is the default too. A line edit lays out its
    // text in the default font while it is being built, before it takes the
    // window's; with another default that alone loads a font (and asks
    // fontconfig for its fallbacks) that the window never shows.
    QApplication::setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
}
