// The baseline for the start-up benchmark: the least a Qt Widgets program
// does to show a bitrate. A window of the calculator's size with one label,
// nothing else; it links Qt Widgets alone, so everything the calculator loads
// beyond that counts against the calculator.

#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(QUILLMERE_FORM_WIDTH, QUILLMERE_FORM_HEIGHT); // the form's size, from the build
    QLabel label(QStringLiteral("1007 kbps"), &window);
    window.show();
    return QApplication::exec();
}
