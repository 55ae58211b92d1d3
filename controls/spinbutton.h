#pragma once

// One of the two step buttons inside a TSpinEdit: a small bevelled button
// with an arrow. It steps when released over it and, while held, after
// 400 ms and then every 100 ms.

#include <QAbstractButton>

class TSpinButton : public QAbstractButton {
    Q_OBJECT

public:
    TSpinButton(Qt::ArrowType arrow, QWidget* parent);

    [[nodiscard]] Qt::ArrowType Arrow() const { return arrow_; }

    static constexpr int kFirstRepeatMs = 400;
    static constexpr int kRepeatMs = 100;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::ArrowType arrow_;
};
