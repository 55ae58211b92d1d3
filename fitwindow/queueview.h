#pragma once

// The queue of videos in the Fit window: one row per video with its output's
// name and its state, the whole queue's progress, and Remove and Make again
// for the selected row. Shown from the second video on; it shows the queue
// (fitqueue.h) and says what the user chose.

#include "fitqueue.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace quillmere::fitwindow {

class QueueView : public QWidget {
    Q_OBJECT

public:
    explicit QueueView(QWidget* parent = nullptr);

    void Show(const FitQueue& queue);

    [[nodiscard]] QTreeWidget* Rows() const { return rows_; }
    [[nodiscard]] QProgressBar* Bar() const { return bar_; }
    [[nodiscard]] QString Text() const;

signals:
    void Selected(int id);
    void RemoveClicked(int id);
    void RetryClicked(int id);

private:
    [[nodiscard]] int SelectedId() const;

    QTreeWidget* rows_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* retry_ = nullptr;
    bool showing_ = false; // the selection is being set from the queue
};

} // namespace quillmere::fitwindow
