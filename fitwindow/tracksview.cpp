/*
 * A group box with two grid lines per audio track offer. The top line holds a description, a
 * choice box and a kbit/s box, and the line below holds the reason. Show builds new rows only when
 * the number of offers changes; otherwise it only refreshes their values. It refreshes with the
 * boxes' signals blocked, so only the user's edits emit Chosen and RateSet with the track's
 * 0-based index. IndexOf and ChoiceAt must match the order in which the three items are added.
 */
#include "tracksview.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QStandardItemModel>

namespace quillmere::fitwindow {

namespace {

// The choices in the order offered.
constexpr int kKeep = 0;
constexpr int kEncode = 1;
constexpr int kDrop = 2;

// Encode breaks out to the final return, which also covers any value the switch does not name.
int IndexOf(fit::AudioChoice choice) {
    switch (choice) {
    case fit::AudioChoice::Copy:
        return kKeep;
    case fit::AudioChoice::Drop:
        return kDrop;
    case fit::AudioChoice::Encode:
        break;
    }
    return kEncode;
}

// Any index other than Keep or Leave out maps to Encode.
fit::AudioChoice ChoiceAt(int index) {
    return index == kKeep   ? fit::AudioChoice::Copy
           : index == kDrop ? fit::AudioChoice::Drop
                            : fit::AudioChoice::Encode;
}

} // namespace

// One track's row; its widgets are the view's children.
struct TracksView::Row {
    QLabel* description = nullptr;
    QComboBox* choice = nullptr;
    QSpinBox* kbps = nullptr;
    QLabel* reason = nullptr;
};

TracksView::TracksView(QObject* wheelGuard, QWidget* parent)
    : QGroupBox(tr("Audio tracks"), parent), wheelGuard_(wheelGuard) {
    grid_ = new QGridLayout(this);
    grid_->setColumnStretch(0, 1);
}

TracksView::~TracksView() = default;

void TracksView::Show(const std::vector<TrackOffer>& offers, bool running, QWidget* before,
                      QWidget* after) {
    // Keeping the widgets when the count is unchanged keeps the user's focus across refreshes.
    if (offers.size() != rows_.size()) {
        for (const auto& row : rows_) {
            // Children of this view: deleting one takes it out of the view and the grid.
            delete row->description;
            delete row->choice;
            delete row->kbps;
            delete row->reason;
        }
        rows_.clear();
        // The tab chain runs from `before` through each row's choice and then its rate, and ends
        // at `after`.
        QWidget* previous = before;
        for (std::size_t i = 0; i < offers.size(); ++i) {
            auto row = std::make_unique<Row>();
            const QString name = tr("Track %1").arg(i + 1);
            row->description = new QLabel(this);
            row->description->setWordWrap(true);
            row->choice = new QComboBox(this);
            row->choice->addItem(tr("Keep as it is"));
            row->choice->addItem(tr("Re-encode"));
            row->choice->addItem(tr("Leave out"));
            row->choice->setAccessibleName(tr("%1: what becomes of it").arg(name));
            row->kbps = new QSpinBox(this);
            // Any rate can be typed; one out of range is said under the budget.
            row->kbps->setRange(0, 99'999);
            row->kbps->setToolTip(
                tr("From %1 to %2 kbit/s").arg(kLowestTrackKbps).arg(kHighestTrackKbps));
            row->kbps->setSuffix(QStringLiteral(" kbit/s"));
            row->kbps->setAccessibleName(tr("%1: rate to re-encode at").arg(name));
            row->reason = new QLabel(this);
            row->reason->setWordWrap(true);
            for (QWidget* box : std::initializer_list<QWidget*>{row->choice, row->kbps}) {
                box->setFocusPolicy(Qt::StrongFocus);
                // The boxes take focus only by click or Tab. The guard filters their events,
                // including the wheel.
                box->installEventFilter(wheelGuard_);
            }
            // In the order they are seen.
            setTabOrder(previous, row->choice);
            setTabOrder(row->choice, row->kbps);
            previous = row->kbps;
            const int line = static_cast<int>(i) * 2;
            grid_->addWidget(row->description, line, 0);
            grid_->addWidget(row->choice, line, 1);
            grid_->addWidget(row->kbps, line, 2);
            grid_->addWidget(row->reason, line + 1, 0, 1, 3);
            // Captured by value, so each lambda emits its own track. The label shows i + 1.
            const int track = static_cast<int>(i);
            connect(row->choice, &QComboBox::currentIndexChanged, this,
                    [this, track](int index) { emit Chosen(track, ChoiceAt(index)); });
            connect(row->kbps, &QSpinBox::valueChanged, this,
                    [this, track](int kbps) { emit RateSet(track, kbps); });
            rows_.push_back(std::move(row));
        }
        setTabOrder(previous, after);
    }
    for (std::size_t i = 0; i < offers.size(); ++i) {
        const TrackOffer& offer = offers[i];
        Row& row = *rows_[i];
        // Blocked so that setting the index and value here emits no Chosen or RateSet.
        const QSignalBlocker blockChoice(row.choice);
        const QSignalBlocker blockKbps(row.kbps);
        row.description->setText(QString::fromStdString(offer.description));
        // A copy the engine would refuse is offered disabled, with why.
        auto* model = qobject_cast<QStandardItemModel*>(row.choice->model());
        // The combo's model is a QStandardItemModel, whose items can be disabled one by one. Keep
        // is greyed out when the offer cannot be kept.
        model->item(kKeep)->setEnabled(offer.canKeep);
        row.choice->setItemData(kKeep, QString::fromStdString(offer.whyNotKeep), Qt::ToolTipRole);
        row.choice->setCurrentIndex(IndexOf(offer.chosen.choice));
        row.kbps->setValue(offer.chosen.kbps);
        // The rate can be edited only for a track being re-encoded, and not while a run is going.
        row.kbps->setEnabled(offer.chosen.choice == fit::AudioChoice::Encode && !running);
        row.reason->setText(QString::fromStdString(offer.whyNotKeep));
        // The reason shows only when keeping is refused.
        row.reason->setVisible(!offer.canKeep);
    }
    // With no tracks, the whole box is hidden.
    setVisible(!offers.empty());
}

} // namespace quillmere::fitwindow
