#pragma once

// The audio tracks as the Fit window offers them: one row each with what the
// track is, what becomes of it (kept, re-encoded, left out), the rate to
// re-encode at, and why it cannot be kept where the container cannot hold it.
// It shows the session's offers and says what the user chose.

#include "fitsession.h"

#include <QGroupBox>

#include <memory>
#include <vector>

class QGridLayout;

namespace quillmere::fitwindow {

class TracksView : public QGroupBox {
    Q_OBJECT

public:
    // `wheelGuard` filters the rows' boxes, so that a wheel over one scrolls the form.
    explicit TracksView(QObject* wheelGuard, QWidget* parent = nullptr);
    ~TracksView() override;

    // Shows `offers`; new rows go between `before` and `after` in the tab order.
    void Show(const std::vector<TrackOffer>& offers, bool running, QWidget* before, QWidget* after);

signals:
    void Chosen(int track, quillmere::fit::AudioChoice choice);
    void RateSet(int track, int kbps);

private:
    struct Row;

    QObject* wheelGuard_;
    QGridLayout* grid_ = nullptr;
    std::vector<std::unique_ptr<Row>> rows_;
};

} // namespace quillmere::fitwindow
