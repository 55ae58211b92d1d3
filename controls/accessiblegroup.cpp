#include "accessiblegroup.h"

#include "accessiblegroupaccessible.h"

TAccessibleGroup::TAccessibleGroup(QWidget* heading, const QList<QWidget*>& members)
    : QObject(members.isEmpty() ? nullptr : members.first()->parentWidget()), heading_(heading) {
    TAccessibleGroupAccessible::Install();
    for (QWidget* member : members) {
        members_.append(member);
    }
}

QList<QWidget*> TAccessibleGroup::Members() const {
    QList<QWidget*> members;
    for (const QPointer<QWidget>& member : members_) {
        if (member) {
            members.append(member);
        }
    }
    return members;
}

QList<QWidget*> TAccessibleGroup::ShownMembers() const {
    QList<QWidget*> shown = Members();
    shown.removeIf([](const QWidget* member) { return member->isHidden(); });
    return shown;
}

TAccessibleGroup* TAccessibleGroup::Of(const QWidget* widget) {
    if (!widget || !widget->parentWidget()) {
        return nullptr;
    }
    const auto groups =
        widget->parentWidget()->findChildren<TAccessibleGroup*>(Qt::FindDirectChildrenOnly);
    for (TAccessibleGroup* group : groups) {
        for (const QPointer<QWidget>& member : group->members_) {
            if (member == widget) {
                return group;
            }
        }
    }
    return nullptr;
}

QList<QObject*>
TAccessibleGroup::AccessibleChildrenOf(const QWidget* parent,
                                       const std::function<bool(const QWidget*)>& leaveOut) {
    QList<QObject*> children;
    for (QObject* object : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget->isWindow() || widget->isHidden() || leaveOut(widget)) {
            continue;
        }
        if (TAccessibleGroup* group = Of(widget)) {
            if (!children.contains(group)) {
                children.append(group);
            }
            continue;
        }
        children.append(widget);
    }
    return children;
}
