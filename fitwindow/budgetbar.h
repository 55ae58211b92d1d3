#pragma once

// The limit drawn as one bar, split into the parts of the file (video,
// audio, container overhead, margin, unused), each as wide as its share.
// Screen readers read the same parts from its description.

#include "budgetpreview.h"

#include <QColor>
#include <QWidget>

#include <array>

namespace quillmere::fitwindow {

class BudgetBar : public QWidget {
    Q_OBJECT

public:
    explicit BudgetBar(QWidget* parent = nullptr);

    void SetPreview(const BudgetPreview& preview); // draws nothing unless Planned
    [[nodiscard]] static QColor ColorOf(BudgetPart part);
    // The width of each part at `width` pixels: whole pixels that add up to
    // `width`, none below 0, a part of any bytes at least 1 pixel wide where room allows.
    [[nodiscard]] std::array<int, kBudgetParts.size()> Widths(int width) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<double, kBudgetParts.size()> shares_{}; // of the limit, 0 to 1
    bool shown_ = false;
};

} // namespace quillmere::fitwindow
