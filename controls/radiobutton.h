#pragma once

// TRadioButton: a radio button as in a dialog. A click anywhere in its box
// selects it, not only on the indicator or the caption, and the arrow keys
// move through the visible radio buttons of its parent in their creation
// order, wrapping round at either end and selecting the one they reach.

#include <QRadioButton>

class TRadioButton : public QRadioButton {
    Q_OBJECT

public:
    explicit TRadioButton(QWidget* parent = nullptr);

protected:
    [[nodiscard]] bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The visible, enabled radio button `step` places from this one among
    // the parent's, wrapping round; this button when it stands alone.
    [[nodiscard]] QRadioButton* Neighbour(int step);
};
