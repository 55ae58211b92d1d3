/*
 * Builds the job panel's widgets and switches what they show and allow as a job moves from Start
 * through Progress and Note to Finish, or back to nothing with Clear. progress_ holds a value only
 * between Start and Finish or Clear, and the other methods read it as "a job runs": it keeps Make
 * disabled, keeps the estimate hidden and lets Progress move the bar. The four buttons only
 * re-emit their clicks as this view's signals; the window does the work.
 */
#include "jobview.h"

#include "announcer.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace quillmere::fitwindow {

// Progress and Finish call announcer_ without a check, so it must be valid whenever they run.
JobView::JobView(TAnnouncer* announcer, QWidget* parent) : QWidget(parent), announcer_(announcer) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setAccessibleName(tr("Encoding progress"));
    // Until a job starts there is no bar: an empty one reads as a text field.
    bar_->hide();
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setAccessibleDescription(tr("Status"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_->hide();
    details_ = new QLabel(this);
    details_->setWordWrap(true);
    details_->setAccessibleDescription(tr("What the job did"));
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details_->hide();

    estimate_ = new QLabel(this);
    estimate_->setWordWrap(true);
    estimate_->setAccessibleDescription(tr("How long it takes"));
    estimate_->setToolTip(tr("From the encoders' speed measured on a typical computer; the job's "
                             "own pace takes over once it runs"));
    estimate_->hide();

    make_ = new QPushButton(tr("&Make the file"), this);
    make_->setDefault(true); // Enter starts it (the window passes Enter on)
    cancel_ = new QPushButton(tr("&Cancel"), this);
    cancel_->setEnabled(false);
    // Esc acts only while a job runs, because Cancel is disabled at every other time and a
    // disabled button's shortcut does not fire.
    cancel_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancel_->setToolTip(tr("Stop making the file and remove its partial files (Esc)"));
    open_ = new QPushButton(tr("&Open it"), this);
    open_->setToolTip(tr("Open the file made with the usual player"));
    open_->hide();
    folder_ = new QPushButton(tr("Show in &folder"), this);
    folder_->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(make_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    buttons->addWidget(open_);
    buttons->addWidget(folder_);
    layout->addWidget(bar_, 0, 0);
    layout->addWidget(status_, 1, 0);
    layout->addWidget(details_, 2, 0);
    layout->addWidget(estimate_, 3, 0);
    layout->addLayout(buttons, 4, 0);
    connect(make_, &QPushButton::clicked, this, &JobView::MakeClicked);
    connect(cancel_, &QPushButton::clicked, this, &JobView::CancelClicked);
    connect(open_, &QPushButton::clicked, this, &JobView::OpenClicked);
    connect(folder_, &QPushButton::clicked, this, &JobView::ShowInFolderClicked);
}

// A running job keeps Make disabled even with no reason given; the reason is also the tooltip and
// accessible description, so an empty reason clears both.
void JobView::SetBlocked(const QString& why) {
    const bool running = progress_.has_value();
    make_->setEnabled(why.isEmpty() && !running);
    make_->setAccessibleDescription(why);
    make_->setToolTip(why);
}

// The estimate shows only with text and no job running; Start hides it, and Finish leaves it
// hidden until the next call here.
void JobView::SetEstimate(const QString& text) {
    if (estimate_->text() != text) {
        estimate_->setText(text);
    }
    estimate_->setVisible(!text.isEmpty() && !progress_);
}

void JobView::SetMakeText(const QString& text) {
    if (make_->text() != text) {
        make_->setText(text);
    }
}

// !isHidden() is true for a label not explicitly hidden even while its window is off screen, so
// the text is returned before the window is shown.
QString JobView::Estimate() const {
    return estimate_->isVisible() || !estimate_->isHidden() ? estimate_->text() : QString();
}

// Resets what one job needs: the clock gives Progress its elapsed time, and a lastAnnouncedTry_ of
// 0 lets the first try be announced.
void JobView::Start(bool encodesAudio) {
    estimate_->hide();
    progress_.emplace(encodesAudio);
    clock_.start();
    lastAnnouncedTry_ = 0;
    notes_.clear();
    details_->clear();
    details_->hide();
    open_->hide();
    folder_->hide();
    bar_->setValue(0);
    // Shows the percentage with a space before the sign, so 42 reads "42 %".
    bar_->setFormat(QStringLiteral("%p %"));
    bar_->show();
    status_->setText(tr("Starting…"));
    status_->show();
    make_->setEnabled(false);
    cancel_->setEnabled(true);
    cancel_->setFocus();
}

void JobView::Progress(const fit::JobProgress& progress) {
    if (!progress_) {
        return;
    }
    // Elapsed milliseconds become seconds, so 2500 ms is passed as 2.5.
    progress_->Update(progress, static_cast<double>(clock_.elapsed()) / 1000.0);
    bar_->setValue(progress_->Percent());
    status_->setText(QString::fromStdString(progress_->Text()));
    // Each try is said once: reports of tries 1, 1, 2 announce 1 and 2, and a lower number after a
    // higher one says nothing.
    if (progress.tryNumber > lastAnnouncedTry_) {
        lastAnnouncedTry_ = progress.tryNumber;
        announcer_->Say(
            tr("Try %1 at %2 kbit/s")
                .arg(progress.tryNumber)
                .arg(QString::fromStdString(budget::ToGroupedString(progress.videoKbps))));
    }
}

void JobView::Cancelling() {
    status_->setText(tr("Cancelling…"));
}

void JobView::Note(const QString& line) {
    // The engine's own words about each step and try: details, kept short.
    constexpr qsizetype kKept = 6;
    // Capitalises the first character only; an empty line stays empty. Only the latest six stay,
    // so a seventh note pushes out the first.
    notes_ << line.left(1).toUpper() + line.mid(1);
    while (notes_.size() > kKept) {
        notes_.removeFirst();
    }
    status_->setToolTip(notes_.join(QLatin1Char('\n')));
}

// With made, progress_ is finished and the bar stays at 100; without it the bar is hidden. The
// tooltip joins details and notes, with a newline between them only when details is not empty.
void JobView::Finish(const ResultText& text, bool made) {
    if (progress_ && made) {
        progress_->Finish();
    }
    bar_->setValue(made ? 100 : (progress_ ? progress_->Percent() : 0));
    bar_->setVisible(made);
    progress_.reset();
    cancel_->setEnabled(false);
    status_->setText(QString::fromStdString(text.summary));
    status_->show();
    QString details = QString::fromStdString(text.details);
    if (!notes_.isEmpty()) {
        details +=
            (details.isEmpty() ? QString() : QStringLiteral("\n")) + notes_.join(QLatin1Char('\n'));
    }
    status_->setToolTip(details);
    // A failure's details are what to act on; a success's are in the tooltip.
    details_->setText(QString::fromStdString(text.details));
    details_->setVisible(!made && !text.details.empty());
    open_->setVisible(made);
    folder_->setVisible(made);
    announcer_->SetSpoken({}); // the same result twice is still news
    announcer_->Say(status_->text());
    // The focus was on Cancel, which is now disabled: it goes where the next step is.
    if (made) {
        open_->setFocus();
    } else {
        make_->setFocus();
    }
}

// Leaves Make's state and the estimate as they were; only the last job's traces go.
void JobView::Clear() {
    progress_.reset();
    notes_.clear();
    bar_->setValue(0);
    bar_->hide();
    status_->clear();
    status_->setToolTip(QString());
    status_->hide();
    details_->clear();
    details_->hide();
    open_->hide();
    folder_->hide();
    cancel_->setEnabled(false);
}

// Lines added here come after Finish has spoken the summary, so they are not announced, yet Result
// returns them.
void JobView::AddToResult(const QString& line) {
    status_->setText(status_->text() + QLatin1Char('\n') + line);
}

QString JobView::Result() const {
    return status_->text();
}

} // namespace quillmere::fitwindow
