#pragma once

// What assistive technologies see of a TSpinButton: a push button named for
// what it does to the box it belongs to ("Increase Video length"), whose
// press action steps the box once.

#include <QAccessibleWidget>

class TSpinButton;

class TSpinButtonAccessible : public QAccessibleWidget {
public:
    explicit TSpinButtonAccessible(TSpinButton* button);

    // The box's own name is read afresh each time: it comes from the label
    // that names the box, which may change.
    [[nodiscard]] QString text(QAccessible::Text kind) const override;
    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // Makes Qt build this interface for every TSpinButton; idempotent.
    static void Install();
};
