/*
 * A widget that mirrors a FitQueue as rows, a progress bar, a status line, and Remove and Make
 * again buttons. Show rewrites everything from the queue each time and reads nothing back. The
 * user's choices leave only as signals carrying a row's id, which Show stores in the first
 * column's UserRole data. While Show is running, showing_ keeps the selection it sets from being
 * emitted as Selected, so showing the queue is not echoed back as a choice.
 */
#include "queueview.h"

#include <algorithm>

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace quillmere::fitwindow {

namespace {

// kColumns is the column count, used by setColumnCount.
enum Column { kVideo, kOutput, kState, kColumns };

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

QueueView::QueueView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rows_ = new QTreeWidget(this);
    rows_->setAccessibleName(tr("Videos in the queue"));
    rows_->setColumnCount(kColumns);
    rows_->setHeaderLabels({tr("Video"), tr("Saved as"), tr("State")});
    rows_->setRootIsDecorated(false);
    rows_->setItemsExpandable(false);
    rows_->setUniformRowHeights(false);
    rows_->setWordWrap(true);
    rows_->setTextElideMode(Qt::ElideRight); // the whole text is in the tooltip
    rows_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Never sideways: the columns share the width, the state wraps.
    rows_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // All three columns stretch equally and the last takes no extra, so the state text wraps
    // instead of widening the view.
    rows_->header()->setStretchLastSection(false);
    rows_->header()->setSectionResizeMode(kVideo, QHeaderView::Stretch);
    rows_->header()->setSectionResizeMode(kOutput, QHeaderView::Stretch);
    rows_->header()->setSectionResizeMode(kState, QHeaderView::Stretch);

    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setAccessibleName(tr("Progress of the queue"));
    bar_->setFormat(QStringLiteral("%p %"));
    bar_->hide();
    text_ = new QLabel(this);
    text_->setWordWrap(true);
    text_->setAccessibleDescription(tr("The queue"));
    remove_ = new QPushButton(tr("&Remove"), this);
    remove_->setToolTip(tr("Take the selected video out of the queue"));
    retry_ = new QPushButton(tr("Make a&gain"), this);
    retry_->setToolTip(tr("Make the selected video again with the next start"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(text_, 1);
    buttons->addWidget(retry_);
    buttons->addWidget(remove_);
    layout->addWidget(rows_, 0, 0);
    layout->addWidget(bar_, 1, 0);
    layout->addLayout(buttons, 2, 0);

    connect(rows_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // SelectedId returns 0 when nothing is selected, so a cleared selection emits nothing.
        if (!showing_ && SelectedId() != 0) {
            emit Selected(SelectedId());
        }
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        if (SelectedId() != 0) {
            emit RemoveClicked(SelectedId());
        }
    });
    connect(retry_, &QPushButton::clicked, this, [this] {
        if (SelectedId() != 0) {
            emit RetryClicked(SelectedId());
        }
    });
}

int QueueView::SelectedId() const {
    const QList<QTreeWidgetItem*> selected = rows_->selectedItems();
    // Single selection keeps at most one item selected. Its id is the one Show stored; with no
    // selection the result is 0.
    return selected.isEmpty() ? 0 : selected.front()->data(kVideo, Qt::UserRole).toInt();
}

void QueueView::Show(const FitQueue& queue) {
    showing_ = true;
    const auto& rows = queue.Rows();
    // Trims items from the end and adds new ones at the end. The loop below then rewrites every
    // item by index, so existing items are reused in place rather than recreated.
    while (rows_->topLevelItemCount() > static_cast<int>(rows.size())) {
        delete rows_->takeTopLevelItem(rows_->topLevelItemCount() - 1);
    }
    while (rows_->topLevelItemCount() < static_cast<int>(rows.size())) {
        rows_->addTopLevelItem(new QTreeWidgetItem);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QueueRow& row = rows[i];
        QTreeWidgetItem* item = rows_->topLevelItem(static_cast<int>(i));
        item->setData(kVideo, Qt::UserRole, row.id);
        const QString source = Q(row.session->SourcePath());
        item->setText(kVideo, QFileInfo(source).fileName());
        item->setToolTip(kVideo, source);
        const QString output = Q(row.session->Output());
        item->setText(kOutput, QFileInfo(output).fileName());
        item->setToolTip(kOutput, output);
        QString state = Q(queue.StateText(row.id));
        // Only a waiting row whose source is not being read gets the queue's reason for holding
        // it, appended after a colon.
        const std::string held = row.state == RowState::Waiting && !row.session->Reading()
                                     ? queue.Blocked(row.id)
                                     : std::string();
        if (!held.empty()) {
            state += QStringLiteral(": ") + Q(held);
        }
        item->setText(kState, state);
        item->setToolTip(kState, state);
        // Follows the queue's selection; with showing_ set, this emits no Selected.
        item->setSelected(row.id == queue.Selected());
    }
    // As high as its rows, from three to six; more scroll.
    const int shown = std::clamp(static_cast<int>(rows.size()), 3, 6);
    // Uses row 0's size hint, or the font height plus 4 when that is larger; the second also
    // covers an empty list.
    const int rowHeight = std::max(rows_->sizeHintForRow(0), rows_->fontMetrics().height() + 4);
    // The header, the rows to show, and the frame on both sides. For example, 2 rows get room for
    // 3, and 10 rows get room for 6 and scroll.
    rows_->setFixedHeight(rows_->header()->sizeHint().height() + shown * rowHeight +
                          2 * rows_->frameWidth());
    const bool running = queue.Running();
    const QueueRow* selected = queue.Find(queue.Selected());
    // A row being made cannot be removed.
    remove_->setEnabled(selected != nullptr && selected->state != RowState::Making);
    // Make again needs an idle queue and a row that is neither waiting nor being made.
    retry_->setEnabled(!running && selected != nullptr && selected->state != RowState::Waiting &&
                       selected->state != RowState::Making);
    const QString text = Q(queue.Text());
    // When the queue has no text, the count of videos is shown, and %n picks the plural form.
    text_->setText(text.isEmpty() ? tr("%n video(s) in the queue, made one after another.", nullptr,
                                       static_cast<int>(rows.size()))
                                  : text);
    // The bar stays up after a run while the queue still reports some percent.
    bar_->setVisible(running || queue.Percent() > 0);
    bar_->setValue(queue.Percent());
    showing_ = false;
}

QString QueueView::Text() const {
    return text_->text();
}

} // namespace quillmere::fitwindow
