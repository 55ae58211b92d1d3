#pragma once

// What assistive technologies see of the calculator's window: a frame named
// by its caption, minimised or not, whose children are the controls and
// texts a user works with. The frame lines are drawing only and the pictures
// decoration, so both are left out; the format buttons stand in their
// grouping, and the announcer that speaks the result comes last.

#include <QAccessibleWidget>

class TForm1;

class TForm1Accessible : public QAccessibleWidget {
public:
    explicit TForm1Accessible(TForm1* form);

    [[nodiscard]] QString text(QAccessible::Text kind) const override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;

    // Makes Qt build this interface for every TForm1; idempotent.
    static void Install();

private:
    [[nodiscard]] QList<QObject*> Children() const;
};
