#pragma once

// TCheckBox: a check box that a click anywhere in its box toggles, not only
// one on the indicator or the caption.

#include <QCheckBox>

class TCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit TCheckBox(QWidget* parent = nullptr);

protected:
    [[nodiscard]] bool hitButton(const QPoint& pos) const override;
};
