// Start-up: the application object, its title, the main window, the loop.

#include "classicmetricsstyle.h"
#include "fontsubstitutes.h"
#include "mainunit.h"

#include <QApplication>
#include <QIcon>

namespace {
// The text of the program's task-bar button: the maker's site and a short name.
const char* const kApplicationTitle = "quillmere.example - Quillmere";
} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    QApplication::setDesktopFileName(QStringLiteral("quillmere"));
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        icon.addFile(QStringLiteral(":/icon/quillmere-%1.png").arg(size), QSize(size, size));
    }
    QApplication::setWindowIcon(icon);
    QApplication::setStyle(new TClassicMetricsStyle); // the application owns it
    InstallFontSubstitutes();

    TForm1 form;
    form.setWindowIconText(QString::fromLatin1(kApplicationTitle));
    form.show();
    form.activateWindow();
    return QApplication::exec();
}
