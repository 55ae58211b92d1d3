#pragma once

// What assistive technologies see of a TAccessibleGroup: a grouping named by
// its heading's text and labelled by the heading, whose children are the
// shown members, and whose box is the box around them.

#include <QAccessibleObject>

class QWidget;
class TAccessibleGroup;

class TAccessibleGroupAccessible : public QAccessibleObject {
public:
    explicit TAccessibleGroupAccessible(TAccessibleGroup* group);

    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text kind) const override;
    [[nodiscard]] QRect rect() const override;
    [[nodiscard]] QAccessibleInterface* parent() const override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
    [[nodiscard]] QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override;

    // Makes Qt build this interface for every TAccessibleGroup; idempotent.
    static void Install();

private:
    [[nodiscard]] const TAccessibleGroup* Group() const;
};
