/*
 * Makes Qt's accessibility layer describe every FormScrollArea as a plain pane of its children.
 * The first FormScrollArea built installs a factory that answers only for that class and returns
 * nullptr for every other class, which leaves those to Qt's usual interfaces.
 */
#include "formscrollarea.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace quillmere::fitwindow {

namespace {

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String(FormScrollArea::staticMetaObject.className()) && object &&
        object->isWidgetType()) {
        // QAccessibleWidget checks every index it is given.
        return new QAccessibleWidget(static_cast<QWidget*>(object), // Qt's cache owns it
                                     QAccessible::Pane);
    }
    return nullptr;
}

} // namespace

FormScrollArea::FormScrollArea(QWidget* parent) : QScrollArea(parent) {
    // A function-local static is initialised once per process, so the factory is installed a
    // single time however many scroll areas are made.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

} // namespace quillmere::fitwindow
