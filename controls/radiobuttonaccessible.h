#pragma once

// What assistive technologies see of a TRadioButton: a radio button named by
// its caption, checkable and checked as it shows, whose toggle action selects
// it. A button that belongs to a TAccessibleGroup has the group as its parent
// and the group's heading as its label. No relation says that the button
// controls anything: the objects that receive its signals are handlers, not
// controls it drives.

#include <QAccessibleWidget>

class TRadioButton;

class TRadioButtonAccessible : public QAccessibleWidget {
public:
    explicit TRadioButtonAccessible(TRadioButton* button);

    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text kind) const override;
    [[nodiscard]] QAccessibleInterface* parent() const override;
    [[nodiscard]] QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override;
    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // Makes Qt build this interface for every TRadioButton; idempotent.
    static void Install();
};
