#include "checkbox.h"

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent) {}

bool TCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}
