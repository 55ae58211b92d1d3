/*
 * Draws the limit as one horizontal bar of coloured parts. SetPreview turns each part's exact byte
 * count into a share of the limit and asks for a repaint. paintEvent frames the widget and, only
 * when a plan is shown, lays the parts left to right at the pixel widths that Widths gives for the
 * inner width. ColorOf serves both the bar and any legend that needs the same colours.
 */
#include "budgetbar.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillmere::fitwindow {

BudgetBar::BudgetBar(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Parts of the limit"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor BudgetBar::ColorOf(BudgetPart part) {
    // Told apart without colour too: the legend beside the bar names each.
    switch (part) {
    case BudgetPart::Video:
        return {0x2f, 0x6f, 0xb5};
    case BudgetPart::Audio:
        return {0x3a, 0x9a, 0x5b};
    case BudgetPart::Overhead:
        return {0xd0, 0x8a, 0x1e};
    case BudgetPart::Margin:
        return {0x8e, 0x8e, 0x8e};
    case BudgetPart::Unused:
        return {0xe6, 0xe6, 0xe6};
    }
    return {};
}

void BudgetBar::SetPreview(const BudgetPreview& preview) {
    // Anything but a plan with a positive limit sets every share to 0 below, so the bar draws only
    // its empty frame. A limit of 0 would also divide by zero.
    shown_ = preview.state == PreviewState::Planned && preview.limitBytes > 0;
    for (std::size_t i = 0; i < shares_.size(); ++i) {
        // Millionths of the limit: finer than any screen's pixels.
        const budget::Int128 millionths = shown_ ? (preview.parts[i] * budget::Rational(1000000) /
                                                    budget::Rational(preview.limitBytes))
                                                       .Floor()
                                                 : 0;
        // Flooring in exact arithmetic keeps the value within 64 bits before it becomes a double.
        // The max with 0 drops a negative share, as Unused would be if the file's total passed its
        // budget: -250 of a 1000-byte limit gives -0.25, then 0.
        shares_[i] = std::max(0.0, static_cast<double>(budget::ToInt64(millionths)) / 1e6);
    }
    update();
}

std::array<int, kBudgetParts.size()> BudgetBar::Widths(int width) const {
    std::array<int, kBudgetParts.size()> widths{};
    if (!shown_ || width <= 0) {
        return widths;
    }
    // Cumulative rounding: the edges fall where the shares say, and the widths
    // add up to the bar's.
    double total = 0;
    // Example at 100 pixels with shares 0.333, 0.333, 0.334, 0, 0: the edges fall at 33, 67 and
    // 100, giving widths 33, 34 and 33, then 0 and 0, which sum to 100.
    int edge = 0;
    for (std::size_t i = 0; i < shares_.size(); ++i) {
        total += shares_[i];
        const int next =
            i + 1 == shares_.size() ? width : std::clamp(int(std::lround(total * width)), 0, width);
        // The max with 0 keeps a width from going negative if a rounded edge lands before the
        // current one.
        widths[i] = std::max(0, next - edge);
        edge += widths[i];
    }
    // A part that holds bytes but rounds to nothing still shows a sliver,
    // taken from the widest part.
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // Each sliver comes from whichever part is widest at that moment. If no part is wider than
        // 1 pixel, the part stays at 0, so the widths still add up to width.
        if (widths[i] == 0 && shares_[i] > 0) {
            auto widest = std::max_element(widths.begin(), widths.end());
            if (*widest > 1) {
                --*widest;
                widths[i] = 1;
            }
        }
    }
    return widths;
}

QSize BudgetBar::sizeHint() const {
    // About 48 average characters wide and one and a half text lines high; the fixed vertical
    // policy set in the constructor holds that height.
    return {fontMetrics().averageCharWidth() * 48, fontMetrics().height() * 3 / 2};
}

QSize BudgetBar::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 16, fontMetrics().height() * 3 / 2};
}

void BudgetBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The outline is drawn one pixel in from the right and bottom so that it stays inside the
    // widget. The parts start one pixel inside its top and left lines.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRect(frame);
    if (!shown_) {
        return;
    }
    const QRect inside = frame.adjusted(1, 1, 0, 0);
    const auto widths = Widths(inside.width());
    int x = inside.left();
    // With no pen, each rectangle fills exactly its width, so neighbouring parts neither overlap
    // nor leave gaps.
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        painter.setBrush(ColorOf(kBudgetParts[i]));
        painter.drawRect(x, inside.top(), widths[i], inside.height());
        x += widths[i];
    }
}

} // namespace quillmere::fitwindow
