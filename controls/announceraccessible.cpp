#include "announceraccessible.h"

#include "announcer.h"

namespace {

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("TAnnouncer") && object) {
        return new TAnnouncerAccessible(static_cast<TAnnouncer*>(object)); // Qt's cache owns it
    }
    return nullptr;
}

} // namespace

TAnnouncerAccessible::TAnnouncerAccessible(TAnnouncer* announcer) : QAccessibleObject(announcer) {}

QAccessible::Role TAnnouncerAccessible::role() const {
    return QAccessible::Notification;
}

QAccessible::State TAnnouncerAccessible::state() const {
    return {}; // shown, never focusable
}

QString TAnnouncerAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Name) {
        return static_cast<const TAnnouncer*>(object())->Spoken();
    }
    return {};
}

QAccessibleInterface* TAnnouncerAccessible::parent() const {
    // The owner lists the announcer among its children (the window does).
    return QAccessible::queryAccessibleInterface(object()->parent());
}

void TAnnouncerAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}
