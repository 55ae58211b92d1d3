/*
 * The main window of Quillmere Fit: it builds the form's widgets, forwards each change in them to
 * the FitSession of the row shown (Current()), and redraws everything from that session in
 * ShowSession, under signal blockers so the redraw is not heard as new changes. A queue holds one
 * session per video; SourceReader reads one file at a time (readingRow_), and JobRunner makes one
 * file at a time, RunStep taking the queue's next step after each end. The form scrolls, while the
 * job view, and the budget on a roomy screen, stay fixed below it. Choices come from FitSettings
 * at start and are saved when a job starts and when the window closes.
 */
#include "fitwindow.h"

#include "announcer.h"
#include "budgetview.h"
#include "childprocess.h"
#include "droppedfiles.h"
#include "encodetime.h"
#include "formscrollarea.h"
#include "jobview.h"
#include "queueview.h"
#include "tracksview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quillmere::fitwindow {

using budget::Container;

namespace {

// Converts the session's std::string to QString, reading it as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The units a size may be typed in, as the box beside it offers them.
struct SizeUnit {
    const char* name;
    const char* label;
};
// The order here is the unit box's order. The name is each item's data, what TypeSize and the
// settings get; the label is only shown. Restore and ShowSession fall back to index 0 (MB) for a
// unit not listed.
constexpr std::array<SizeUnit, 5> kUnits{{
    {"MB", "MB (1,000,000 bytes)"},
    {"MiB", "MiB (1,048,576 bytes)"},
    {"GB", "GB (1,000,000,000 bytes)"},
    {"GiB", "GiB (1,073,741,824 bytes)"},
    {"kB", "kB (1,000 bytes)"},
}};

// The lowest screen (in logical pixels) that shows the budget beside the job.
constexpr int kBudgetInViewHeight = 300;
// The height list's item for the height chosen by sample encodes.
constexpr int kBestHeight = -1;

// The session reads typed sizes with a single-character separator, so a locale whose decimal point
// is longer or outside ASCII falls back to '.'. A locale with ',' makes "18,27" read as 18.27.
char DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 && point.front().unicode() < 0x80 ? point.front().toLatin1() : '.';
}

// ChooseOutput maps a chosen filter back to its container by comparing the text with this, so
// every filter must be built here.
QString FilterOf(const ContainerOffer& offer) {
    return QStringLiteral("%1 (*.%2)").arg(Q(offer.label), Q(offer.extension));
}

} // namespace

// setup_ is read by the initialisers of settings_ and queue_, so it must be declared before them:
// members are initialised in declaration order, not in this list's order.
FitWindow::FitWindow(FitWindowSetup setup, QWidget* parent)
    : QMainWindow(parent), setup_(std::move(setup)),
      settings_(setup_.settingsFile.isEmpty() ? FitSettings() : FitSettings(setup_.settingsFile)),
      queue_(FitSession(setup_.targets)) {
    setWindowTitle(tr("Quillmere Fit"));
    setAcceptDrops(true);
    announcer_ = new TAnnouncer(this);
    reader_.SetProber(setup_.ffprobe);
    // The encoder is looked up here for the first session; OpenPath and AddPaths look again for
    // the videos opened later.
    Current().SetEncoderMissing(!platform::FindProgram(setup_.ffmpeg).has_value());

    // The form scrolls where a small screen cannot show it whole, never
    // sideways; the budget, the job and its buttons stay in view below it.
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    scroll_ = new FormScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    // On a low screen the form may shrink to a few lines; what is in view stays.
    scroll_->setMinimumHeight(scroll_->fontMetrics().height() * 3);
    content_ = new QWidget(scroll_);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuildSourceBox());
    layout->addWidget(BuildTargetBox());
    audioBox_ = new TracksView(this, content_);
    layout->addWidget(audioBox_);
    audioBox_->hide();
    // The view reports a track by its int index; the session takes it as an index from 0 into its
    // tracks.
    connect(audioBox_, &TracksView::Chosen, this, [this](int track, fit::AudioChoice choice) {
        Current().ChooseTrack(static_cast<std::size_t>(track), choice);
        ShowSession();
    });
    connect(audioBox_, &TracksView::RateSet, this, [this](int track, int kbps) {
        Current().SetTrackKbps(static_cast<std::size_t>(track), kbps);
        ShowSession();
    });
    layout->addWidget(BuildOutputRow());
    budget_ = new BudgetView(this);
    QWidget* budgetBox = budget_;
    // On a screen too low for the budget and the job both (3x on a laptop's
    // 768 lines leaves 256), the budget scrolls with the form.
    const QScreen* shown = screen();
    const bool roomy =
        shown == nullptr || shown->availableGeometry().height() >= kBudgetInViewHeight;
    // The budget goes in exactly one place: inside the scrolled form on a low screen, or in the
    // fixed part below it otherwise.
    if (!roomy) {
        layout->addWidget(budgetBox);
    }
    layout->addStretch(1);
    scroll_->setWidget(content_);
    // Resizes of the viewport, and of the fixed part below, reach eventFilter, which fits the
    // heights of wrapped texts again.
    scroll_->viewport()->installEventFilter(this);
    outer->addWidget(scroll_, 1);

    fixed_ = new QWidget(central);
    auto* fixedLayout = new QVBoxLayout(fixed_);
    fixedLayout->setContentsMargins(0, 0, 0, 0);
    if (roomy) {
        fixedLayout->addWidget(budgetBox);
    }
    job_ = new JobView(announcer_, fixed_);
    fixedLayout->addWidget(job_);
    // The queue appears with a second video, at the top of the form; with one
    // the window is as it was. Made after the job's part, whose bar is the
    // window's first.
    queueView_ = new QueueView(content_);
    queueView_->hide();
    // Inserted at index 0, so it sits above the source box; ShowQueue shows it only when there are
    // two rows or more.
    layout->insertWidget(0, queueView_);
    outer->addWidget(fixed_);
    fixed_->installEventFilter(this);

    // The desktop's keys: Ctrl+Q quits, Ctrl+W closes the window (its only one).
    // Every platform binding of each, and the letters themselves where a platform has none.
    const std::pair<QKeySequence::StandardKey, QKeySequence> kKeys[] = {
        {QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {QKeySequence::Close, QKeySequence(Qt::CTRL | Qt::Key_W)}};
    // Both actions close the window, so Quit also goes through closeEvent: the question while a
    // file is made, and saving the choices.
    for (const auto& [standard, own] : kKeys) {
        QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
        if (!keys.contains(own)) {
            keys << own;
        }
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, &QWidget::close);
        addAction(action);
    }

    connect(&reader_, &SourceReader::Done, this, &FitWindow::ShowSource);
    connect(&runner_, &JobRunner::Progressed, this, [this](const fit::JobProgress& progress) {
        job_->Progress(progress);
        // The row's percent is the job view's own figure, so the queue and the bar say the same;
        // makingRow_ names the row being made, even while another is shown.
        queue_.Progressed(makingRow_, job_->Percent());
        ShowQueue();
    });
    connect(queueView_, &QueueView::Selected, this, &FitWindow::SelectRow);
    connect(queueView_, &QueueView::RemoveClicked, this, &FitWindow::RemoveRow);
    connect(queueView_, &QueueView::RetryClicked, this, [this](int id) {
        queue_.Retry(id);
        // The redraw works out afresh whether Make can go now that the row is offered again.
        ShowSession();
    });
    connect(&runner_, &JobRunner::Noted, job_, &JobView::Note);
    connect(&runner_, &JobRunner::Finished, this, &FitWindow::JobFinished);
    connect(job_, &JobView::MakeClicked, this, &FitWindow::Encode);
    connect(job_, &JobView::ShrinkClicked, this, [this] {
        Current().SetShrink(true);
        ShowSession();
    });
    connect(job_, &JobView::CancelClicked, this, &FitWindow::CancelEncode);
    connect(job_, &JobView::OpenClicked, this, &FitWindow::OpenResult);
    connect(job_, &JobView::ShowInFolderClicked, this, &FitWindow::ShowInFolder);
    // The file manager's answer comes back on the window's thread, through the watcher's finished
    // signal.
    connect(&folderWatcher_, &QFutureWatcherBase::finished, this, &FitWindow::FolderShown);

    // The targets must be in the box before Restore finds the remembered one by its data, and the
    // first drawing comes only once the session holds the restored choices.
    FillTargets();
    Restore();
    ShowSession();
}

FitWindow::~FitWindow() = default;

// Width: the widest of the form, the fixed part and 100 average characters, plus the margins and
// room for a vertical scroll bar. Height: both parts at that width, plus the spacing and margins.
// At an average width of 7 pixels the readable width is 700. The result never exceeds nine tenths
// of the screen's available size.
QSize FitWindow::sizeHint() const {
    // The whole form where the screen has room for it.
    const QLayout* outer = centralWidget()->layout();
    const QMargins margins = outer->contentsMargins();
    // Wrapped texts ask for little width; lines of about 100 letters read well.
    const int readable = fontMetrics().averageCharWidth() * 100;
    const int inner =
        std::max({content_->sizeHint().width(), fixed_->sizeHint().width(), readable});
    // Each part as high as it is at that width: a wrapped text's own size
    // hint is for a narrower width, and the lines it would add there would
    // stand empty below the form.
    const auto heightAt = [inner](const QWidget* part) {
        const QLayout* layout = part->layout();
        return layout->hasHeightForWidth() ? layout->totalHeightForWidth(inner)
                                           : part->sizeHint().height();
    };
    QSize wanted(inner + margins.left() + margins.right() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                 heightAt(content_) + heightAt(fixed_) + outer->spacing() + margins.top() +
                     margins.bottom());
    if (const QScreen* shown = screen()) {
        wanted = wanted.boundedTo(shown->availableGeometry().size() * 9 / 10);
    }
    return wanted;
}

// Only grows the window to its hint, never shrinks one the user made larger; a maximized or
// full-screen window keeps its size.
void FitWindow::GrowToForm() {
    if (!isMaximized() && !isFullScreen()) {
        resize(size().expandedTo(sizeHint()));
    }
}

// With StrongFocus a box takes the focus by a click or Tab only, not by the wheel, and eventFilter
// forwards a wheel over an unfocused box to the form's scroll bar.
void FitWindow::GuardWheel(QWidget* control) {
    // A wheel turned over the form scrolls it; a box changes only once it has the focus.
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(this);
}

void FitWindow::FitContentHeight() {
    // A scroll area sizes its widget by its minimum size, which knows nothing
    // of wrapped texts: at the width in view they may need more lines.
    // A layout keeps the height it worked out for a width, though a text in
    // a box within it has changed since: both are asked afresh.
    const int width = scroll_->viewport()->width();
    QLayout* layout = content_->layout();
    // Each widget with a layout is told its geometry may have changed, and the part's layout drops
    // the heights it had worked out, so the heights below are computed from the texts as they are
    // now.
    for (QWidget* part : {content_, fixed_}) {
        for (QWidget* inner : part->findChildren<QWidget*>()) {
            if (inner->layout() != nullptr) {
                inner->updateGeometry();
            }
        }
        part->layout()->invalidate();
    }
    // Runs from every redraw and every resize of the viewport or the fixed part; the minimum
    // height is set only when it differs from the one already set.
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                   : layout->totalMinimumSize().height();
    if (content_->minimumHeight() != needed) {
        content_->setMinimumHeight(needed);
    }
    // The same for the part in view: the window gives it the height of its
    // size hint, for a width it may not have.
    QLayout* fixed = fixed_->layout();
    // The fixed part is measured at its own width, not the viewport's.
    const int fixedNeeded = fixed->hasHeightForWidth() ? fixed->totalHeightForWidth(fixed_->width())
                                                       : fixed->totalMinimumSize().height();
    if (fixed_->minimumHeight() != fixedNeeded) {
        fixed_->setMinimumHeight(fixedNeeded);
    }
}

// Two jobs. A resize of the viewport or the fixed part fits the heights again. A wheel over a
// filtered widget without the focus goes to the vertical scroll bar instead, and returning true
// keeps it from the widget, so a box's value does not change under a passing wheel.
bool FitWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == scroll_->viewport() || watched == fixed_) && event->type() == QEvent::Resize) {
        FitContentHeight();
    }
    if (event->type() == QEvent::Wheel) {
        auto* control = qobject_cast<QWidget*>(watched);
        if (control && !control->hasFocus()) {
            QApplication::sendEvent(scroll_->verticalScrollBar(), event);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// A Return or Enter that reaches the window makes the file only while the Make button is enabled;
// otherwise the key goes on to QMainWindow. Encode checks again whether anything is running.
void FitWindow::keyPressEvent(QKeyEvent* event) {
    // Enter in the form makes the file, as a dialog's default button does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        job_->MakeButton()->isEnabled()) {
        Encode();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

QGroupBox* FitWindow::BuildSourceBox() {
    auto* box = new QGroupBox(tr("Video"), content_);
    auto* layout = new QVBoxLayout(box);
    // The name and the facts on lines of their own, the whole width: a long
    // name beside a button would leave the text too narrow to wrap whole.
    fileLabel_ = new QLabel(tr("No video yet: drop one on this window, or open one."), box);
    fileLabel_->setWordWrap(true);
    fileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(fileLabel_);
    factsLabel_ = new QLabel(box);
    factsLabel_->setWordWrap(true);
    factsLabel_->setAccessibleDescription(tr("What the video holds"));
    factsLabel_->hide();
    layout->addWidget(factsLabel_);
    openButton_ = new QPushButton(tr("&Open a video…"), box);
    auto* row = new QHBoxLayout;
    row->addWidget(openButton_);
    row->addStretch(1);
    layout->addLayout(row);

    // Facts typed in place of a file, when no file can be read.
    typedBox_ = new QWidget(box);
    auto* typed = new QFormLayout(typedBox_);
    typed->setContentsMargins(0, 0, 0, 0);
    typed->setRowWrapPolicy(QFormLayout::WrapLongRows);
    typedDuration_ = new QLineEdit(typedBox_);
    typedDuration_->setPlaceholderText(QStringLiteral("1:30:00"));
    typedRate_ = new QLineEdit(typedBox_);
    typedRate_->setPlaceholderText(tr("25 or 24000/1001"));
    typedAudio_ = new QLineEdit(QStringLiteral("128"), typedBox_);
    typedAudio_->setPlaceholderText(QStringLiteral("128, 96"));
    typed->addRow(tr("&Duration:"), typedDuration_);
    typed->addRow(tr("F&rame rate:"), typedRate_);
    typed->addRow(tr("A&udio tracks (kbit/s):"), typedAudio_);
    typedBox_->hide();
    layout->addWidget(typedBox_);
    // Whichever edit changed, all three texts go to the session, so it always holds the full set.
    for (QLineEdit* edit : {typedDuration_, typedRate_, typedAudio_}) {
        connect(edit, &QLineEdit::textChanged, this, [this] {
            Current().TypeFacts(typedDuration_->text().toStdString(),
                                typedRate_->text().toStdString(),
                                typedAudio_->text().toStdString());
            ShowSession();
        });
    }
    connect(openButton_, &QPushButton::clicked, this, &FitWindow::ChooseFile);
    return box;
}

// Two form layouts in one column, with the target's note between them; their label columns are
// aligned by hand below.
QGroupBox* FitWindow::BuildTargetBox() {
    auto* box = new QGroupBox(tr("Where it must fit"), content_);
    // The note under the target sits beside the form, not in it: a form
    // layout gives a wrapped text fewer lines than it needs.
    auto* column = new QVBoxLayout(box);
    auto* targetRow = new QFormLayout;
    auto* form = new QFormLayout;
    target_ = new QComboBox(box);
    // Long names never widen the window: the list shows them whole.
    target_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Wide enough for 24 characters, whatever the presets' names.
    target_->setMinimumContentsLength(24);
    auto* targetLabel = new QLabel(tr("&Target:"), box);
    targetLabel->setBuddy(target_);
    targetRow->addRow(targetLabel, target_);
    targetNote_ = new QLabel(box);
    targetNote_->setWordWrap(true);
    column->addLayout(targetRow);
    column->addWidget(targetNote_);
    column->addLayout(form);

    auto* sizeRow = new QHBoxLayout;
    size_ = new QLineEdit(box);
    size_->setPlaceholderText(QStringLiteral("20"));
    size_->setAccessibleName(tr("Size"));
    unit_ = new QComboBox(box);
    for (const SizeUnit& unit : kUnits) {
        unit_->addItem(tr(unit.label), QString::fromUtf8(unit.name));
    }
    unit_->setAccessibleName(tr("Unit of the size"));
    sizeRow->addWidget(size_, 1);
    sizeRow->addWidget(unit_);
    auto* sizeLabel = new QLabel(tr("&Size:"), box);
    sizeLabel->setBuddy(size_);
    form->addRow(sizeLabel, sizeRow);

    container_ = new QComboBox(box);
    for (const ContainerOffer& offer : ContainerOffers()) {
        // The item's data is the container's engine name; the container box's handler maps it back
        // through ContainerOffers.
        container_->addItem(QStringLiteral("%1 (.%2)").arg(Q(offer.label), Q(offer.extension)),
                            Q(offer.name));
    }
    form->addRow(tr("&Container:"), container_);

    // The codecs the container holds and the target's players show; the
    // note says why any other is missing.
    codec_ = new QComboBox(box);
    form->addRow(tr("&Video codec:"), codec_);
    codecNote_ = new QLabel(box);
    codecNote_->setWordWrap(true);
    // An empty label beside it: without one, the form gives a wrapped field
    // the height of its own size hint, lines it does not need at this width.
    form->addRow(new QLabel(box), codecNote_);

    margin_ = new QDoubleSpinBox(box);
    // A margin of 50 % or more can be typed, and is said; beyond 999.99 no one means it.
    margin_->setRange(0, 999.99);
    margin_->setDecimals(2);
    margin_->setSingleStep(0.5);
    margin_->setSuffix(QStringLiteral(" %"));
    // The same value the session's margin starts with, so the box and the session agree before any
    // change; set before the box is connected, so it sends nothing.
    margin_->setValue(static_cast<double>(budget::kDefaultMarginPercent.Numerator()) /
                      static_cast<double>(budget::kDefaultMarginPercent.Denominator()));
    margin_->setToolTip(tr("A share of the limit kept free, in case the encoder misses its "
                           "rate."));
    form->addRow(tr("&Kept free:"), margin_);

    height_ = new QComboBox(box);
    height_->setToolTip(tr("A lower height leaves more bits for each pixel; Best for this size "
                           "tries a few heights on short samples and makes the one that looks "
                           "most like the source"));
    form->addRow(tr("&Height:"), height_);

    anyway_ = new QCheckBox(tr("Make it &anyway"), box);
    anyway_->setToolTip(tr("The video already fits; make a new file all the same, for another "
                           "container or a lower height"));
    // Shown by ShowSession only while the source already fits the limit.
    anyway_->hide();
    form->addRow(QString(), anyway_);

    // The two forms' labels in one column, as if they were one form.
    int widest = targetLabel->sizeHint().width();
    for (int row = 0; row < form->rowCount(); ++row) {
        if (QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole)) {
            widest = std::max(widest, label->sizeHint().width());
        }
    }
    targetLabel->setMinimumWidth(widest);
    if (QLayoutItem* first = form->itemAt(0, QFormLayout::LabelRole); first && first->widget()) {
        first->widget()->setMinimumWidth(widest);
    }

    // The line edits take no wheel, so only these boxes are guarded.
    for (QWidget* control :
         std::initializer_list<QWidget*>{target_, unit_, container_, codec_, margin_, height_}) {
        GuardWheel(control);
    }

    connect(target_, &QComboBox::currentIndexChanged, this, [this] {
        Current().ChooseTarget(target_->currentData().toString().toStdString());
        if (Current().TargetName().empty()) {
            // The box holds what is used: the last target's figure, ready to edit.
            SizeTyped();
        }
        ShowSession();
    });
    // Size and unit changes count only for a typed size. While a named target is chosen,
    // ShowSession writes its figure into these boxes under signal blockers, and this check ignores
    // any other edit.
    connect(size_, &QLineEdit::textChanged, this, [this] {
        if (Current().TargetName().empty()) {
            SizeTyped();
        }
    });
    connect(unit_, &QComboBox::currentIndexChanged, this, [this] {
        if (Current().TargetName().empty()) {
            SizeTyped();
        }
    });
    // A name matching no offer chooses nothing; the redraw then sets the box back to the session's
    // container.
    connect(container_, &QComboBox::currentIndexChanged, this, [this] {
        const std::string name = container_->currentData().toString().toStdString();
        for (const ContainerOffer& offer : ContainerOffers()) {
            if (offer.name == name) {
                Current().ChooseContainer(offer.container);
            }
        }
        ShowSession();
    });
    // A name naming no codec leaves the session's choice as it was, and the redraw puts the box
    // back.
    connect(codec_, &QComboBox::currentIndexChanged, this, [this] {
        if (const std::optional<budget::VideoCodec> codec =
                budget::VideoCodecNamed(codec_->currentData().toString().toStdString())) {
            Current().ChooseCodec(*codec);
        }
        ShowSession();
    });
    connect(margin_, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        Current().SetMargin(value);
        ShowSession();
    });
    // A value of 0, the source's own height, goes to the session as no height at all.
    connect(height_, &QComboBox::currentIndexChanged, this, [this] {
        const int height = height_->currentData().toInt();
        if (height == kBestHeight) {
            Current().ChooseBestHeight();
        } else {
            Current().ChooseHeight(height > 0 ? std::optional<int>(height) : std::nullopt);
        }
        ShowSession();
    });
    connect(anyway_, &QCheckBox::toggled, this, [this](bool on) {
        Current().SetMakeAnyway(on);
        ShowSession();
    });
    return box;
}

// Reads both boxes and the locale's separator afresh on each change.
void FitWindow::SizeTyped() {
    Current().TypeSize(size_->text().toStdString(), unit_->currentData().toString().toStdString(),
                       DecimalSeparator());
    ShowSession();
}

QWidget* FitWindow::BuildOutputRow() {
    auto* row = new QWidget(content_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(tr("Save &as:"), row);
    output_ = new QLineEdit(row);
    output_->setObjectName(QStringLiteral("output"));
    label->setBuddy(output_);
    chooseButton_ = new QPushButton(tr("Choos&e…"), row);
    chooseButton_->setAccessibleName(tr("Choose the output file"));
    layout->addWidget(label);
    layout->addWidget(output_, 1);
    layout->addWidget(chooseButton_);
    // Trimmed, as ShowSession trims when it compares, so spaces typed around a name are not
    // written away.
    connect(output_, &QLineEdit::textChanged, this, [this](const QString& text) {
        Current().TypeOutput(text.trimmed().toStdString());
        ShowSession();
    });
    connect(chooseButton_, &QPushButton::clicked, this, &FitWindow::ChooseOutput);
    return row;
}

// Blocked, so filling the box chooses no target in the session. The last item, with empty data, is
// the typed size; Restore and ShowSession find it as the last index.
void FitWindow::FillTargets() {
    const QSignalBlocker block(target_);
    target_->clear();
    for (const budget::TargetPreset& preset : setup_.targets.presets) {
        target_->addItem(Q(TargetLabel(preset)), Q(preset.name));
        target_->setItemData(
            target_->count() - 1,
            tr("%1 (checked %2)").arg(Q(GroupedBytes(preset.bytes)), Q(preset.checked)),
            Qt::ToolTipRole);
    }
    target_->addItem(tr("A size I type"), QString());
}

// The remembered named target, if it is still among the presets; else a remembered typed size with
// its unit; else "discord" if listed, else the first target. The boxes' signals are blocked, and
// the session is then told once, explicitly.
void FitWindow::Restore() {
    const RememberedChoices remembered = settings_.Load();
    const QSignalBlocker blockTarget(target_);
    const QSignalBlocker blockUnit(unit_);
    const int named = remembered.target.isEmpty() ? -1 : target_->findData(remembered.target);
    if (named >= 0) {
        target_->setCurrentIndex(named);
    } else if (!remembered.size.isEmpty()) {
        target_->setCurrentIndex(target_->count() - 1);
        size_->setText(remembered.size);
        const int unit = unit_->findData(remembered.unit);
        unit_->setCurrentIndex(unit >= 0 ? unit : 0);
    } else {
        const int discord = target_->findData(QStringLiteral("discord"));
        target_->setCurrentIndex(discord >= 0 ? discord : 0);
    }
    // Told explicitly, as the blocked box sent no change.
    Current().ChooseTarget(target_->currentData().toString().toStdString());
    if (Current().TargetName().empty()) {
        Current().TypeSize(size_->text().toStdString(),
                           unit_->currentData().toString().toStdString(), DecimalSeparator());
    }
    // The container comes before the codec, so the codec is checked against the container restored
    // rather than the default one.
    for (const ContainerOffer& offer : ContainerOffers()) {
        if (Q(offer.name) == remembered.container) {
            Current().ChooseContainer(offer.container);
        }
    }
    // A codec the container or the target does not offer gives way to the
    // container's own, as when chosen.
    if (const std::optional<budget::VideoCodec> codec =
            budget::VideoCodecNamed(remembered.codec.toStdString())) {
        Current().ChooseCodec(*codec);
    }
    Current().SetOutputFolder(remembered.folder.toStdString());
}

// A size and unit are saved only for a typed size, so a named target's figure is never remembered
// as typed. An empty codec means the container's own. The folder is the output's folder, or, with
// no output, the one already remembered.
void FitWindow::Remember() {
    RememberedChoices choices;
    choices.target = Q(Current().TargetName());
    if (choices.target.isEmpty()) {
        choices.size = size_->text().trimmed();
        choices.unit = unit_->currentData().toString();
    }
    choices.container = Q(OfferOf(Current().ChosenContainer()).name);
    if (const std::optional<budget::VideoCodec> codec = Current().Form().videoCodec) {
        choices.codec = Q(std::string(budget::FactsOf(*codec).name));
    }
    const QString output = Q(Current().Output());
    choices.folder = output.isEmpty() ? settings_.Load().folder : QFileInfo(output).absolutePath();
    settings_.Save(choices);
}

void FitWindow::ChooseFile() {
    // Several chosen at once make a queue.
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, tr("Open videos"), QFileInfo(Q(Current().Output())).absolutePath(),
        tr("Videos (*.mp4 *.m4v *.mkv *.webm *.avi *.ts *.m2ts *.mts *.mov *.mpg *.mpeg *.flv "
           "*.wmv *.3gp *.ogv);;All files (*)"));
    // One file is opened as the video shown; several go to the queue; none, when the dialog is
    // cancelled, does nothing.
    if (paths.size() == 1) {
        OpenPath(paths.front());
    } else if (!paths.isEmpty()) {
        AddPaths(paths, {});
    }
}

void FitWindow::ChooseOutput() {
    // Every container's filter, the chosen one first; a name without an
    // extension gets the chosen container's, and one with another known
    // extension chooses that container.
    const ContainerOffer& chosen = OfferOf(Current().ChosenContainer());
    QStringList filters{FilterOf(chosen)};
    for (const ContainerOffer& offer : ContainerOffers()) {
        if (offer.container != chosen.container) {
            filters << FilterOf(offer);
        }
    }
    QFileDialog dialog(this, tr("Save the fitted video as"), Q(Current().Output()));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(Q(chosen.extension));
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // asked once, when the file is made
    // Choosing another filter changes the extension given to a name typed without one, so the name
    // matches that filter's container.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        for (const ContainerOffer& offer : ContainerOffers()) {
            if (FilterOf(offer) == filter) {
                dialog.setDefaultSuffix(Q(offer.extension));
            }
        }
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    Current().TypeOutput(dialog.selectedFiles().front().toStdString());
    ShowSession();
}

// A command-line argument; one that is refused becomes a notice, and the video shown stays.
void FitWindow::Open(const QString& argument) {
    const DroppedFile file = FileOfArgument(argument);
    if (!file.error.isEmpty()) {
        Current().SetNotice(file.error.toStdString());
        ShowSession();
        return;
    }
    OpenPath(file.path);
}

void FitWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Drops are taken only while nothing is being made, and only when they carry URLs.
    if (event->mimeData()->hasUrls() && !runner_.Running()) {
        event->acceptProposedAction();
    }
}

// All refused: a notice only. One file, none refused: opened as the video shown. Anything else
// goes to the queue, with the refusals as a notice: two files, one unreadable, queue the other
// rather than replace the video shown.
void FitWindow::dropEvent(QDropEvent* event) {
    const DroppedFiles files = FilesOfDrop(event->mimeData()->urls());
    event->acceptProposedAction();
    if (files.paths.isEmpty()) {
        Current().SetNotice(files.errors.join(QLatin1Char(' ')).toStdString());
        ShowSession();
        return;
    }
    if (files.paths.size() == 1 && files.errors.isEmpty()) {
        OpenPath(files.paths.front());
        return;
    }
    AddPaths(files.paths, files.errors);
}

void FitWindow::OpenSeveral(const QStringList& arguments) {
    if (arguments.size() == 1) {
        Open(arguments.front());
        return;
    }
    QStringList paths;
    QStringList errors;
    for (const QString& argument : arguments) {
        const DroppedFile file = FileOfArgument(argument);
        (file.error.isEmpty() ? paths : errors) << (file.error.isEmpty() ? file.path : file.error);
    }
    AddPaths(paths, errors);
}

// Nothing is added while a file is being made. The encoder is looked up once for all new rows, and
// a path the queue refuses to add gets no session.
void FitWindow::AddPaths(const QStringList& paths, const QStringList& errors) {
    if (runner_.Running()) {
        return;
    }
    const bool encoderMissing = !platform::FindProgram(setup_.ffmpeg).has_value();
    for (const QString& path : paths) {
        if (const auto id = queue_.Add(path.toStdString())) {
            queue_.SessionOf(*id)->SetEncoderMissing(encoderMissing);
        }
    }
    if (!errors.isEmpty()) {
        Current().SetNotice(errors.join(QLatin1Char(' ')).toStdString());
    }
    ReadNext();
    ShowSession();
    GrowToForm();
}

// readingRow_ is the row whose file is being read, 0 when no read is going, and -1 for a read
// whose row was removed. Only a read for a living row keeps a new one from starting.
void FitWindow::ReadNext() {
    if (readingRow_ > 0) {
        return;
    }
    // The first row, in the queue's order, still waiting for its file to be read.
    for (const QueueRow& row : queue_.Rows()) {
        if (row.session->Reading()) {
            // A new read makes a stale one unheard.
            readingRow_ = row.id;
            reader_.Read(Q(row.session->SourcePath()));
            return;
        }
    }
}

// The job view is cleared only when nothing is being made, since a running job's bar belongs to
// the row being made.
void FitWindow::SelectRow(int id) {
    if (id == queue_.Selected()) {
        return;
    }
    queue_.Select(id);
    if (!runner_.Running()) {
        job_->Clear(); // the last job's bar and result were another video's
    }
    ShowSession();
}

// A row the queue will not remove changes nothing. When the removed row was being read, the next
// read starts; with none left, -1 tells ShowSource that the result still to come belongs to no
// row.
void FitWindow::RemoveRow(int id) {
    if (!queue_.Remove(id)) {
        return;
    }
    if (id == readingRow_) {
        readingRow_ = 0;
        ReadNext();
        if (readingRow_ == 0) {
            readingRow_ = -1; // its result, still to come, is no row's
        }
    }
    if (!runner_.Running()) {
        job_->Clear();
    }
    ShowSession();
}

// The queue is shown only with two rows or more.
void FitWindow::ShowQueue() {
    queueView_->Show(queue_);
    queueView_->setVisible(queue_.Rows().size() > 1);
}

void FitWindow::OpenPath(const QString& path) {
    if (runner_.Running()) {
        return;
    }
    // One video replaces the one shown; beside several it joins the queue.
    const auto replaced = queue_.Replace(path.toStdString());
    if (!replaced) {
        AddPaths({path}, {});
        return;
    }
    // ffmpeg may have been installed since.
    Current().SetEncoderMissing(!platform::FindProgram(setup_.ffmpeg).has_value());
    job_->Clear(); // the last job's bar and tries were for another video
    // Set directly, not through ReadNext: this read belongs to the replaced row whatever read was
    // going before.
    readingRow_ = *replaced;
    reader_.Read(path);
    ShowSession();
}

// The row is taken and readingRow_ cleared first, so the ReadNext below can start the next read. A
// read expected by no row, and one with an id whose session is gone, take the Replace-or-Add path;
// an Add that is refused gives id 0, which has no session, and the result is dropped.
void FitWindow::ShowSource(const QString& path, const fit::ProbeResult& result) {
    int id = readingRow_;
    readingRow_ = 0;
    if (id < 0) {
        // The row was removed while its file was read.
        ReadNext();
        return;
    }
    if (queue_.SessionOf(id) == nullptr) {
        // Facts given without a read: for the video shown, or a new row.
        const auto row = queue_.Replace(path.toStdString());
        id = row ? *row : queue_.Add(path.toStdString()).value_or(0);
    }
    FitSession* session = queue_.SessionOf(id);
    if (session == nullptr) {
        return;
    }
    if (!result.HasValue()) {
        session->SourceFailed(path.toStdString(), result.Error());
    } else {
        session->SourceRead(*result);
    }
    ReadNext();
    ShowSession();
    if (result.HasValue() && queue_.Rows().size() > 1) {
        GrowToForm(); // the queue above a form that may now be longer
    }
    // Only the row shown is announced and makes the window grow.
    if (result.HasValue() && id == queue_.Selected()) {
        GrowToForm();
        announcer_->SetSpoken({});
        announcer_->Say(tr("Read %1: %2").arg(QFileInfo(path).fileName(), Q(session->FactsText())));
    }
    // A queue that waited for this file goes on.
    if (queue_.Running() && !runner_.Running()) {
        RunStep(queue_.Next());
    }
    emit SourceRead();
}

// A row with its result given directly, with no read, so readingRow_ is untouched; a row the queue
// refuses to add is dropped.
void FitWindow::AddSource(const QString& path, const fit::ProbeResult& result) {
    const auto id = queue_.Add(path.toStdString());
    if (!id) {
        return;
    }
    FitSession* session = queue_.SessionOf(*id);
    if (result.HasValue()) {
        session->SourceRead(*result);
    } else {
        session->SourceFailed(path.toStdString(), result.Error());
    }
    ShowSession();
    GrowToForm();
}

// Redraws the window from the session shown. Each box set here is under a QSignalBlocker, so
// setting it does not call back into the session, and a text is compared before it is written.
void FitWindow::ShowSession() {
    const FitForm& form = Current().Form();
    // The file of the row shown, and the boxes its form holds.
    const QString path = Q(Current().SourcePath());
    const QString name = QFileInfo(path).fileName();
    if (path.isEmpty()) {
        fileLabel_->setText(tr("No video yet: drop one on this window, or open one."));
    } else {
        fileLabel_->setText(Current().Reading() ? tr("Reading %1…").arg(name) : name);
    }
    fileLabel_->setToolTip(path);
    setWindowTitle(form.source ? tr("%1 — Quillmere Fit").arg(name) : tr("Quillmere Fit"));
    {
        const QSignalBlocker blockTarget(target_);
        // The typed size's item is always the last.
        const int named = Current().TargetName().empty()
                              ? target_->count() - 1
                              : target_->findData(Q(Current().TargetName()));
        if (named >= 0) {
            target_->setCurrentIndex(named);
        }
        // Rewritten only when it differs, as when another row with another typed size is shown.
        if (Current().TargetName().empty() && size_->text() != Q(Current().SizeAsTyped())) {
            const QSignalBlocker blockSize(size_);
            const QSignalBlocker blockUnit(unit_);
            size_->setText(Q(Current().SizeAsTyped()));
            unit_->setCurrentIndex(std::max(0, unit_->findData(Q(Current().UnitAsTyped()))));
        }
        const QSignalBlocker blockMargin(margin_);
        // Compared within half a hundredth, the box's two decimals, so a value the box has rounded
        // is not written back.
        if (std::abs(margin_->value() - Current().MarginPercent()) >= 0.005) {
            margin_->setValue(Current().MarginPercent());
        }
    }
    factsLabel_->setText(Q(Current().FactsText()));
    factsLabel_->setVisible(form.source.has_value());
    typedBox_->setVisible(Current().ProberMissing());

    // The target, and the size beside it: a named target's own figure, greyed.
    const bool typed = Current().TargetName().empty();
    size_->setEnabled(typed && !runner_.Running());
    unit_->setEnabled(typed && !runner_.Running());
    // A named target's own figure goes in the size box, which the lines above disable.
    if (!typed) {
        if (const budget::TargetPreset* preset =
                budget::FindTargetPreset(setup_.targets, Current().TargetName())) {
            const SizeShown shown = SizeOfTarget(*preset);
            const QSignalBlocker blockUnit(unit_);
            const QSignalBlocker blockSize(size_);
            size_->setText(Q(shown.number));
            unit_->setCurrentIndex(std::max(0, unit_->findData(Q(shown.unit))));
        }
    }
    const QString note = Q(Current().TargetNote());
    targetNote_->setText(note);
    targetNote_->setVisible(!note.isEmpty());
    {
        const QSignalBlocker block(container_);
        container_->setCurrentIndex(
            std::max(0, container_->findData(Q(OfferOf(Current().ChosenContainer()).name))));
    }
    ShowCodecs();
    anyway_->setVisible(Current().AlreadyFits());
    {
        const QSignalBlocker block(anyway_);
        anyway_->setChecked(Current().MakingAnyway());
    }
    ShowHeights();
    audioBox_->Show(Current().Tracks(), runner_.Running(), height_, output_);
    if (output_->text().trimmed() != Q(Current().Output())) {
        const QSignalBlocker block(output_);
        output_->setText(Q(Current().Output()));
    }
    budget_->Show(Current());
    ShowQueue();
    const bool several = queue_.Rows().size() > 1;
    // With no rows the session's own reason; otherwise the queue's reason for the row shown.
    QString blocked =
        Q(queue_.Rows().empty() ? Current().Blocked() : queue_.Blocked(queue_.Selected()));
    // With several rows, any waiting row that is still being read or has no reason to wait enables
    // Make, even if the row shown is blocked; a blocked row the queue reaches later ends as not
    // made in RunStep.
    if (several) {
        // Make starts the queue: it can go while any row waiting can.
        const bool any =
            std::any_of(queue_.Rows().begin(), queue_.Rows().end(), [this](const QueueRow& row) {
                return row.state == RowState::Waiting &&
                       (row.session->Reading() || queue_.Blocked(row.id).empty());
            });
        if (any) {
            blocked.clear();
        } else if (blocked.isEmpty()) {
            blocked = tr("Nothing in the queue is waiting to be made: choose Make again on a row.");
        }
    }
    job_->SetMakeText(several ? tr("&Make the files") : tr("&Make the file"));
    // The end of the session outweighs any other reason.
    job_->SetBlocked(stopping_ ? tr("The session is ending.") : blocked);
    const BudgetPreview& preview = Current().Preview();
    // An estimate of the encode's time only with a plan and while nothing is being made.
    job_->SetEstimate(preview.plan && !runner_.Running()
                          ? Q(EstimateText(WorkOf(*preview.plan, RequestOf(form).encoderPreset)))
                          : QString());
    {
        QString warning = Q(Current().PictureWarning());
        const QString shrunk = Q(Current().Shrunk());
        if (!shrunk.isEmpty()) {
            // What shrinking gave up comes first, then the picture warning, in one line.
            warning = warning.isEmpty() ? shrunk : shrunk + QLatin1Char(' ') + warning;
        }
        job_->SetWarning(warning);
    }
    job_->SetShrinkOffer(runner_.Running() ? QString() : Q(Current().ShrinkOffer()));
    // Texts have changed above, so the heights are fitted again.
    FitContentHeight();
}

// The list is rebuilt only when its codec names differ, in order, from those offered. The chosen
// codec is then selected, or the first item when it is not listed.
void FitWindow::ShowCodecs() {
    const std::vector<CodecOffer> offers = Current().Codecs();
    const QSignalBlocker block(codec_);
    bool same = codec_->count() == static_cast<int>(offers.size());
    for (int i = 0; same && i < codec_->count(); ++i) {
        same = codec_->itemData(i).toString() ==
               Q(std::string(budget::FactsOf(offers[static_cast<std::size_t>(i)].codec).name));
    }
    if (!same) {
        codec_->clear();
        for (const CodecOffer& offer : offers) {
            codec_->addItem(Q(offer.label), Q(std::string(budget::FactsOf(offer.codec).name)));
        }
    }
    codec_->setCurrentIndex(std::max(
        0, codec_->findData(Q(std::string(budget::FactsOf(Current().ChosenCodec()).name)))));
    codec_->setToolTip(Q(Current().CodecSource()));
    const QString note = Q(Current().CodecNote());
    codecNote_->setText(note);
    codecNote_->setVisible(!note.isEmpty());
}

// Rebuilt when the source changes, or when the box is empty: "Best for this size", the source's
// own height, then the session's lower heights. For a video where Turned() holds, the stored width
// is the height shown.
void FitWindow::ShowHeights() {
    const std::string source = Current().Form().source ? Current().Form().source->path : "";
    if (source != heightsFor_ || height_->count() == 0) {
        heightsFor_ = source;
        const QSignalBlocker block(height_);
        height_->clear();
        height_->addItem(tr("Best for this size"), kBestHeight);
        const fit::SourceMedia* media =
            Current().Form().source ? &*Current().Form().source : nullptr;
        const int own = media == nullptr        ? 0
                        : media->video.Turned() ? media->video.width
                                                : media->video.height;
        height_->addItem(own > 0 ? tr("As the source (%1)").arg(own) : tr("As the source"), 0);
        for (const int height : Current().Heights()) {
            height_->addItem(QString::number(height), height);
        }
    }
    const QSignalBlocker block(height_);
    const std::optional<int> chosen = Current().ChosenHeight();
    // The first item's text is updated on every redraw, once a job has chosen a height.
    height_->setItemText(0, chosen ? tr("Best for this size (%1)").arg(*chosen)
                                   : tr("Best for this size"));
    const FitForm& form = Current().Form();
    // A height chosen; else the height by sample encodes; else the source's own (0).
    const int current = form.height ? *form.height : form.autoHeight ? kBestHeight : 0;
    height_->setCurrentIndex(std::max(0, height_->findData(current)));
}

QString FitWindow::Message() const {
    return budget_->Message();
}

QString FitWindow::Result() const {
    return job_->Result();
}

// Refused while the session ends or anything is being made. A single video is offered again first,
// so one already made can be made again.
void FitWindow::Encode() {
    if (stopping_ || runner_.Running() || queue_.Running()) {
        return;
    }
    ShowSession();
    // One video is made again as often as asked; a queue makes what waits.
    if (queue_.Rows().size() == 1) {
        queue_.Retry(queue_.Rows().front().id);
    }
    RunStep(queue_.Start());
}

// A Finished step gives the controls back and emits QueueEnded; WaitForReading keeps them off and
// leaves it to ShowSource to go on once the read ends; a Run step selects its row, checks it
// again, asks about an existing output, saves the choices and starts the runner. While the session
// ends, a Run step is dropped for a default one.
void FitWindow::RunStep(NextStep step) {
    if (stopping_ && step.kind == NextStep::Kind::Run) {
        step = {};
    }
    if (step.kind == NextStep::Kind::Finished) {
        SetEncodingControls(false);
        ShowSession();
        emit QueueEnded();
        return;
    }
    SetEncodingControls(true);
    if (step.kind == NextStep::Kind::WaitForReading) {
        ShowSession(); // the read's end goes on
        return;
    }
    queue_.Select(step.id);
    ShowSession();
    const BudgetPreview& preview = Current().Preview();
    // Ends the row as refused, with the reason as its summary and no bytes, and goes straight on
    // to the queue's next step.
    const auto notMade = [this, &step](const QString& why) {
        queue_.Ended(step.id, fit::JobEnd::OutputRefused, why.toStdString(), 0);
        RunStep(queue_.Next());
    };
    if (!queue_.Blocked(step.id).empty() || !preview.plan || !Current().Form().source) {
        notMade(tr("Not made: %1").arg(Q(queue_.Blocked(step.id))));
        return;
    }
    fit::FitRequest request = RequestOf(Current().Form());
    request.ffmpeg = setup_.ffmpeg;
    request.ffprobe = setup_.ffprobe;
    std::error_code error;
    // With an error_code a failed check reads as no file rather than throwing.
    if (std::filesystem::exists(request.output, error)) {
        QMessageBox question(
            QMessageBox::Question, tr("Replace the file?"),
            tr("%1 exists. Replace it with the fitted video?").arg(Q(request.output.string())),
            QMessageBox::Yes | QMessageBox::Cancel, this);
        question.button(QMessageBox::Yes)->setText(tr("&Replace"));
        question.setDefaultButton(QMessageBox::Cancel);
        // stopping_ is checked after exec: StopForLogout closes this question while it waits, and
        // the row then ends as not made.
        if (question.exec() != QMessageBox::Yes || stopping_) {
            notMade(
                tr("Not made: %1 exists and was kept.").arg(Q(request.output.filename().string())));
            return;
        }
        request.replaceOutput = true;
    }
    Remember();
    // What Open and Show in folder act on after the job.
    keptOutput_ = request.output;
    // Progress and the job's end go to this row, whichever row is shown meanwhile.
    makingRow_ = step.id;
    queue_.Began(step.id);
    job_->Start(preview.plan->EncodesAudio());
    ShowQueue();
    FitContentHeight(); // the estimate's line is gone
    runner_.Start(std::move(request), *preview.plan);
}

void FitWindow::CancelEncode() {
    if (!runner_.Running()) {
        return;
    }
    job_->Cancelling();
    runner_.Cancel();
}

// The size and unit boxes stay disabled for a named target even when no job runs.
void FitWindow::SetEncodingControls(bool encoding) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{openButton_, target_, container_, codec_, margin_, height_,
                                         anyway_, audioBox_, output_, chooseButton_, typedBox_}) {
        control->setEnabled(!encoding);
    }
    const bool typed = Current().TargetName().empty();
    size_->setEnabled(typed && !encoding);
    unit_->setEnabled(typed && !encoding);
}

void FitWindow::JobFinished(const fit::JobResult& result) {
    // makingRow_ is cleared as it is read, so nothing after the end reaches the row. A row removed
    // while being made has no session; its result is then worded by the session shown.
    const int id = std::exchange(makingRow_, 0);
    std::vector<std::string> left;
    for (const auto& path : runner_.LeftAfterCancel()) {
        left.push_back(path.string());
    }
    FitSession* session = queue_.SessionOf(id);
    if (session != nullptr) {
        session->PictureChosen(result);
    }
    const ResultText text = (session != nullptr ? *session : Current()).Result(result, left);
    const bool made = result.end == fit::JobEnd::Fitted;
    queue_.Ended(id, result.end, text.summary, result.outputBytes);
    SetEncodingControls(false);
    job_->Finish(text, made);
    ShowSession();
    // The desktop is told only when the user is in another window.
    if (!isActiveWindow()) {
        Notify(Q(text.summary));
    }
    emit EncodeEnded();
    // The next row starts from the event loop, not from within the runner's signal.
    QMetaObject::invokeMethod(
        this, [this] { RunStep(queue_.Next()); }, Qt::QueuedConnection);
}

// Calls the freedesktop Notify method: the app name, 0 for a new notification rather than one
// replaced, the desktop file name as the icon, the window title as the summary, the text as the
// body, no actions, no hints, and -1 for the server's own timeout. NoBlock keeps the window from
// waiting for the answer.
void FitWindow::Notify(const QString& text) {
    // A job ended while the user was elsewhere: the desktop says so, if it can.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    notify << tr("Quillmere Fit") << 0U << QGuiApplication::desktopFileName() << windowTitle()
           << text << QStringList() << QVariantMap() << -1;
    bus.call(notify, QDBus::NoBlock);
}

void FitWindow::OpenResult() {
    if (!keptOutput_.empty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(Q(keptOutput_.string())));
    }
}

// One request to show the folder at a time; the file is captured by value for the other thread.
void FitWindow::ShowInFolder() {
    if (keptOutput_.empty() || folderWatcher_.isRunning()) {
        return;
    }
    // The file manager may take seconds to answer (or to start): asked away
    // from the window's thread.
    folderWatcher_.setFuture(
        QtConcurrent::run([file = keptOutput_] { return platform::ShowInFolder(file); }));
}

void FitWindow::FolderShown() {
    switch (folderWatcher_.result()) {
    case platform::FolderShowing::ShownInFileManager:
        // The file manager showed the file itself, so nothing is added.
        break;
    case platform::FolderShowing::OpenedFolder:
        job_->AddToResult(
            tr("Its folder was opened; the file is %1.").arg(Q(keptOutput_.filename().string())));
        break;
    case platform::FolderShowing::Failed:
        job_->AddToResult(
            tr("No file manager could be started; the file is %1.").arg(Q(keptOutput_.string())));
        break;
    }
}

// While a file is made the user is asked; "Go on" keeps the window open, and "Stop and remove"
// cancels the job and closes without waiting for its end. During logout no question is asked. The
// choices are saved on every close.
void FitWindow::closeEvent(QCloseEvent* event) {
    if (runner_.Running() && !stopping_) {
        QMessageBox question(QMessageBox::Question, tr("Stop making the file?"),
                             tr("The file is still being made. Stop, and remove the partial "
                                "files?"),
                             QMessageBox::Yes | QMessageBox::No, this);
        question.button(QMessageBox::Yes)->setText(tr("&Stop and remove"));
        question.button(QMessageBox::No)->setText(tr("&Go on"));
        question.setDefaultButton(QMessageBox::No);
        if (question.exec() != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        runner_.Cancel();
    }
    Remember();
    event->accept();
}

// stopping_ is set first, so Encode and RunStep refuse new work, the closed question ends as "no",
// and closeEvent asks nothing.
void FitWindow::StopForLogout() {
    stopping_ = true;
    // A question still open (replace the file? stop the encode?) is answered "no".
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
    }
    runner_.Cancel();
    close();
}

} // namespace quillmere::fitwindow
