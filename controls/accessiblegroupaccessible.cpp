#include "accessiblegroupaccessible.h"

#include "accessiblegroup.h"

namespace {

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("TAccessibleGroup") && object) {
        return new TAccessibleGroupAccessible(
            static_cast<TAccessibleGroup*>(object)); // Qt's cache owns it
    }
    return nullptr;
}

} // namespace

TAccessibleGroupAccessible::TAccessibleGroupAccessible(TAccessibleGroup* group)
    : QAccessibleObject(group) {}

const TAccessibleGroup* TAccessibleGroupAccessible::Group() const {
    return static_cast<const TAccessibleGroup*>(object());
}

QAccessible::Role TAccessibleGroupAccessible::role() const {
    return QAccessible::Grouping;
}

QAccessible::State TAccessibleGroupAccessible::state() const {
    QAccessible::State state;
    state.invisible = Group()->ShownMembers().isEmpty();
    return state;
}

QString TAccessibleGroupAccessible::text(QAccessible::Text kind) const {
    if (kind != QAccessible::Name) {
        return {};
    }
    // The heading as assistive technologies read it, accelerator marks dropped.
    if (QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(Group()->Heading())) {
        return heading->text(QAccessible::Name);
    }
    return {};
}

QRect TAccessibleGroupAccessible::rect() const {
    QRect box;
    for (QWidget* member : Group()->ShownMembers()) {
        if (QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(member)) {
            box |= shown->rect();
        }
    }
    return box;
}

QAccessibleInterface* TAccessibleGroupAccessible::parent() const {
    return QAccessible::queryAccessibleInterface(object()->parent());
}

int TAccessibleGroupAccessible::childCount() const {
    return static_cast<int>(Group()->ShownMembers().size());
}

QAccessibleInterface* TAccessibleGroupAccessible::child(int index) const {
    const QList<QWidget*> shown = Group()->ShownMembers();
    if (index < 0 || index >= shown.size()) {
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(shown[index]);
}

int TAccessibleGroupAccessible::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) {
        return -1;
    }
    return static_cast<int>(
        Group()->ShownMembers().indexOf(qobject_cast<QWidget*>(child->object())));
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
TAccessibleGroupAccessible::relations(QAccessible::Relation match) const {
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> related;
    if (match & QAccessible::Label) {
        if (QAccessibleInterface* heading =
                QAccessible::queryAccessibleInterface(Group()->Heading())) {
            related.append({heading, QAccessible::Label});
        }
    }
    return related;
}

void TAccessibleGroupAccessible::Install() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}
