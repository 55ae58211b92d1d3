#include "spinbutton.h"

#include "spinbuttonaccessible.h"

#include <QPainter>
#include <QStyleOptionButton>

TSpinButton::TSpinButton(Qt::ArrowType arrow, QWidget* parent)
    : QAbstractButton(parent), arrow_(arrow) {
    TSpinButtonAccessible::Install();
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    // QAbstractButton repeats clicked() after the delay, then at the
    // interval, and clicks once more on a release over the button.
    setAutoRepeat(true);
    setAutoRepeatDelay(kFirstRepeatMs);
    setAutoRepeatInterval(kRepeatMs);
}

void TSpinButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QStyleOptionButton panel;
    panel.initFrom(this);
    panel.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &panel, &painter, this);

    QStyleOption arrow;
    arrow.initFrom(this);
    const int side = qMax(3, qMin(width(), height()) - 2);
    arrow.rect = QRect(0, 0, side, side);
    arrow.rect.moveCenter(rect().center() + (isDown() ? QPoint(1, 1) : QPoint()));
    style()->drawPrimitive(arrow_ == Qt::UpArrow ? QStyle::PE_IndicatorArrowUp
                                                 : QStyle::PE_IndicatorArrowDown,
                           &arrow, &painter, this);
}
