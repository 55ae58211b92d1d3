// Start-up: the application object, its title, the main window, the loop.

#include "applicationsetup.h"
#include "mainunit.h"
#include "productfacts.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    SetUpApplication();
    TForm1 form;
    // X11 task bars show a window's icon text; it carries the application title.
    form.setWindowIconText(QString::fromLatin1(quillmere::product::kApplicationTitle));
    form.show();
    form.activateWindow();
    return QApplication::exec();
}
