#pragma once

// The budget as the Fit window shows it: the video's rate, the limit drawn as
// one bar of its parts with each part's size and share beside its colour, and
// the session's lines under it (what is wrong, what to do, what to expect).

#include "fitsession.h"

#include <QGroupBox>

#include <vector>

class QLabel;

namespace quillmere::fitwindow {

class BudgetBar;

class BudgetView : public QGroupBox {
    Q_OBJECT

public:
    explicit BudgetView(QWidget* parent = nullptr);

    void Show(const FitSession& session);
    [[nodiscard]] QString Message() const; // the lines under the bar

private:
    QLabel* rate_ = nullptr;
    BudgetBar* bar_ = nullptr;
    std::vector<QWidget*> swatches_;
    std::vector<QLabel*> legend_;
    QLabel* message_ = nullptr;
};

} // namespace quillmere::fitwindow
