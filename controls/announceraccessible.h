#pragma once

// What assistive technologies see of a TAnnouncer: a notification named by
// the text last spoken, with no place on the screen and no focus.

#include <QAccessibleObject>

class TAnnouncer;

class TAnnouncerAccessible : public QAccessibleObject {
public:
    explicit TAnnouncerAccessible(TAnnouncer* announcer);

    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text kind) const override;
    [[nodiscard]] QAccessibleInterface* parent() const override;
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* /*child*/) const override {
        return -1;
    }

    // Makes Qt build this interface for every TAnnouncer; idempotent.
    static void Install();
};
