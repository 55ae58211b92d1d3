/*
 * Qt is given a TForm1Accessible for each TForm1 through a factory installed once. That interface
 * names the window by its caption and lists its children. Children rebuilds that list on every
 * call: plain frames and unnamed pictures are filtered out through TAccessibleGroup's helper, and
 * the window's direct TAnnouncer children are appended last. childCount, child and indexOfChild
 * all index that same list, so they agree.
 */
#include "mainunitaccessible.h"

#include "accessiblegroup.h"
#include "announcer.h"
#include "mainunit.h"

#include <QFrame>
#include <QLabel>

namespace {

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // Any other class name gets null, so Qt goes on to its other factories.
    if (className == QLatin1String("TForm1") && object && object->isWidgetType()) {
        return new TForm1Accessible(static_cast<TForm1*>(object)); // Qt's cache owns it
    }
    return nullptr;
}

// A frame line: a plain frame, drawn and holding nothing.
bool IsFrameLine(const QWidget* widget) {
    // The match is exact, so QFrame subclasses such as QLabel have their own meta-object and stay.
    return widget->metaObject() == &QFrame::staticMetaObject;
}

// A picture that no one named: decoration beside the texts that say it all.
bool IsDecoration(const QWidget* widget) {
    const auto* label = qobject_cast<const QLabel*>(widget);
    // A picture that has an accessible name counts as content and stays.
    return label && !label->pixmap().isNull() && label->accessibleName().isEmpty();
}

} // namespace

TForm1Accessible::TForm1Accessible(TForm1* form) : QAccessibleWidget(form, QAccessible::Window) {}

QString TForm1Accessible::text(QAccessible::Text kind) const {
    // The caption, also while minimised, when Qt would read the icon text.
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        return widget()->windowTitle();
    }
    return QAccessibleWidget::text(kind);
}

QList<QObject*> TForm1Accessible::Children() const {
    QList<QObject*> children = TAccessibleGroup::AccessibleChildrenOf(
        widget(), [](const QWidget* child) { return IsFrameLine(child) || IsDecoration(child); });
    for (TAnnouncer* announcer : widget()->findChildren<TAnnouncer*>(Qt::FindDirectChildrenOnly)) {
        children.append(announcer);
    }
    return children;
}

int TForm1Accessible::childCount() const {
    return static_cast<int>(Children().size());
}

QAccessibleInterface* TForm1Accessible::child(int index) const {
    const QList<QObject*> children = Children();
    if (index < 0 || index >= children.size()) {
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(children[index]);
}

int TForm1Accessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child || !child->object()) {
        return -1;
    }
    return static_cast<int>(Children().indexOf(child->object()));
}

void TForm1Accessible::Install() {
    // The function-local static runs the lambda once, so repeated calls from each window's
    // constructor install the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}
