#pragma once

// What assistive technologies see of a TURLLabel: a link named by its
// address, whose press action is a click (handler first, then the address is
// opened when the label is live).

#include <QAccessibleWidget>

class TURLLabel;

class TURLLabelAccessible : public QAccessibleWidget {
public:
    explicit TURLLabelAccessible(TURLLabel* label);

    // A link unless the label is of kind Passive, read afresh each time.
    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QString text(QAccessible::Text kind) const override;
    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // Makes Qt build this interface for every TURLLabel; idempotent.
    static void Install();
};
