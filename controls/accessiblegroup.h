#pragma once

// A grouping that assistive technologies see over some sibling widgets that
// have no widget of their own around them, such as the radio buttons of one
// choice: a grouping object, named and labelled by a heading, whose children
// are the members that are not hidden. It is an object, not a widget, so
// neither the drawing nor the keyboard order changes.
//
// The members' parent lists the group in their place among its children
// (AccessibleChildrenOf), and a member's own interface reports the group as
// its parent (Of).

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class TAccessibleGroup : public QObject {
    Q_OBJECT

public:
    // A child of the members' parent; `heading` names it and labels the members.
    TAccessibleGroup(QWidget* heading, const QList<QWidget*>& members);

    [[nodiscard]] QWidget* Heading() const { return heading_; }
    // The members in their given order, the hidden ones included.
    [[nodiscard]] QList<QWidget*> Members() const;
    // The members that assistive technologies see: those not hidden.
    [[nodiscard]] QList<QWidget*> ShownMembers() const;

    // The group that holds `widget`, found among its parent's children; null when none does.
    [[nodiscard]] static TAccessibleGroup* Of(const QWidget* widget);

    // The children that assistive technologies see of `parent`'s, in order:
    // each group in the place of its first shown member, its members left
    // out; hidden widgets, windows and what `leaveOut` names left out too.
    [[nodiscard]] static QList<QObject*>
    AccessibleChildrenOf(const QWidget* parent,
                         const std::function<bool(const QWidget*)>& leaveOut);

private:
    QPointer<QWidget> heading_;
    QList<QPointer<QWidget>> members_;
};
