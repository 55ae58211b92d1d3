/*
 * Fills the Fit window's Budget box from a session: a bold rate line, the BudgetBar, a legend of
 * colour swatches and part texts, and the session's messages. The constructor builds every widget
 * once, one swatch and one label per part in kBudgetParts' order. Show then only sets texts,
 * tooltips and visibility, so it can be called on every change to the session. The bar's
 * accessible description repeats the legend's texts for screen readers.
 */
#include "budgetview.h"

#include "budgetbar.h"

#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace quillmere::fitwindow {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The parts in three columns of a colour and its words: short enough for a small screen.
constexpr int kColumns = 3;

} // namespace

BudgetView::BudgetView(QWidget* parent) : QGroupBox(tr("Budget"), parent) {
    auto* layout = new QVBoxLayout(this);
    rate_ = new QLabel(this);
    rate_->setAccessibleDescription(tr("Video bitrate"));
    rate_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = rate_->font();
    big.setBold(true);
    rate_->setFont(big);
    layout->addWidget(rate_);
    bar_ = new BudgetBar(this);
    layout->addWidget(bar_);
    auto* legend = new QGridLayout;
    for (std::size_t i = 0; i < kBudgetParts.size(); ++i) {
        auto* swatch = new QLabel(this);
        // Each swatch is a square three quarters of a text line high, so it grows with the font.
        const int side = swatch->fontMetrics().height() * 3 / 4;
        swatch->setFixedSize(side, side);
        // The swatch takes the same colour that the bar paints its part with.
        swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid palette(mid);")
                                  .arg(BudgetBar::ColorOf(kBudgetParts[i]).name()));
        auto* text = new QLabel(this);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Each part uses two grid columns, swatch then text. With five parts this gives two rows:
        // index 3 goes to row 1, grid column 0, and index 4 goes to row 1, grid column 2.
        const int row = static_cast<int>(i) / kColumns;
        const int column = static_cast<int>(i) % kColumns * 2;
        legend->addWidget(swatch, row, column);
        legend->addWidget(text, row, column + 1);
        legend->setColumnStretch(column + 1, 1);
        swatches_.push_back(swatch);
        legend_.push_back(text);
    }
    layout->addLayout(legend);
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setAccessibleDescription(tr("Message"));
    layout->addWidget(message_);
}

void BudgetView::Show(const FitSession& session) {
    const BudgetPreview& preview = session.Preview();
    const bool planned = preview.state == PreviewState::Planned;
    bar_->SetPreview(preview);
    bar_->setVisible(planned);
    // The session's texts are matched to the legend by index; a missing text leaves its label
    // empty.
    const std::vector<std::string> parts = session.PartTexts();
    QStringList described;
    for (std::size_t i = 0; i < legend_.size(); ++i) {
        // A figure, its unit and its share are never split across lines.
        QString text = i < parts.size() ? Q(parts[i]) : QString();
        // Joins a digit to a following % or byte unit with a no-break space, so "12 MiB" and "40
        // %" stay whole. The next line does the same for the space before an opening bracket.
        static const QRegularExpression kUnitSpace(QStringLiteral("(\\d) (%|[kMGT]?i?B\\b)"));
        text.replace(kUnitSpace, QStringLiteral("\\1\u00a0\\2"));
        text.replace(QStringLiteral(" ("), QStringLiteral("\u00a0("));
        legend_[i]->setText(text);
        // The tooltip gives the part's exact bytes, rounded to whole bytes and grouped. Outside
        // Planned it is cleared.
        legend_[i]->setToolTip(planned ? Q(GroupedBytes(budget::RoundToNearest(preview.parts[i])))
                                       : QString());
        // Colours without words say nothing: both show once there is a budget.
        legend_[i]->setVisible(planned);
        swatches_[i]->setVisible(planned);
        if (planned) {
            described << text;
        }
    }
    // Joined with semicolons so that a screen reader separates the parts. It is empty unless
    // planned.
    bar_->setAccessibleDescription(described.join(QStringLiteral("; ")));
    rate_->setText(Q(session.RateText()));
    rate_->setToolTip(Q(session.RateDetails()));
    rate_->setVisible(planned);

    QStringList lines;
    for (const std::string& line : session.Messages()) {
        lines << Q(line);
    }
    message_->setText(lines.join(QLatin1Char('\n')));
    // Hidden when the session has no lines, so no empty space stays under the bar.
    message_->setVisible(!lines.isEmpty());
    QPalette palette = message_->palette();
    // Problems show in a fixed dark red. Otherwise the label takes the box's own text colour,
    // which undoes a colour set by an earlier problem.
    palette.setColor(QPalette::WindowText, session.MessagesAreProblems()
                                               ? QColor(0xa0, 0x10, 0x10)
                                               : this->palette().color(QPalette::WindowText));
    message_->setPalette(palette);
}

QString BudgetView::Message() const {
    return message_->text();
}

} // namespace quillmere::fitwindow
