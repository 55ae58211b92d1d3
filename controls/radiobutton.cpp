#include "radiobutton.h"

#include "radiobuttonaccessible.h"

#include <QKeyEvent>
#include <QList>

TRadioButton::TRadioButton(QWidget* parent) : QRadioButton(parent) {
    TRadioButtonAccessible::Install();
}

bool TRadioButton::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

QRadioButton* TRadioButton::Neighbour(int step) {
    QList<QRadioButton*> group;
    if (parentWidget()) {
        group = parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    }
    group.removeIf([this](const QRadioButton* button) {
        return button != this && (button->isHidden() || !button->isEnabled());
    });
    const qsizetype self = group.indexOf(this);
    if (self < 0) {
        return this;
    }
    const qsizetype count = group.size();
    return group[((self + step) % count + count) % count];
}

void TRadioButton::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        step = +1;
        break;
    default:
        QRadioButton::keyPressEvent(event);
        return;
    }
    event->accept();
    QRadioButton* next = Neighbour(step);
    if (next == this) {
        return;
    }
    // Moving by arrow key is a keyboard focus change: the reached button
    // shows its focus mark as after Tab.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    next->setFocus(Qt::OtherFocusReason);
    next->click();
}
