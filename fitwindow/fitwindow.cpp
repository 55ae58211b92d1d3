#include "fitwindow.h"

#include "announcer.h"
#include "budgetbar.h"
#include "childprocess.h"
#include "droppedfiles.h"
#include "fitplan.h"
#include "formscrollarea.h"
#include "quantityparsing.h"
#include "showinfolder.h"
#include "sourceprobe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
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
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <system_error>

namespace quillmere::fitwindow {

using budget::Container;
using budget::Int128;
using budget::Rational;

namespace {

QString Grouped(Int128 value) {
    return QString::fromStdString(budget::ToGroupedString(value));
}

QString Fixed(const Rational& value, int decimals) {
    return QString::fromStdString(budget::ToRoundedString(value, decimals));
}

Int128 RoundedWhole(const Rational& value) {
    return (value + Rational(1, 2)).Floor();
}

// "30", "29.970": three decimals only where the rate has a fraction.
QString Rate(const Rational& rate) {
    return rate.IsWhole() ? Grouped(rate.Numerator()) : Fixed(rate, 3);
}

QString Channels(int channels) {
    return channels == 1   ? QStringLiteral("mono")
           : channels == 2 ? QStringLiteral("stereo")
                           : QStringLiteral("%1 channels").arg(channels);
}

QString Seconds(const Rational& seconds) {
    const Int128 millis = (seconds * Rational(1000)).Floor();
    const auto total = static_cast<long long>(millis / 1000);
    const auto h = total / 3600;
    const auto m = total / 60 % 60;
    const auto s = total % 60;
    const QString fraction =
        QStringLiteral(".%1").arg(static_cast<long long>(millis % 1000), 3, 10, QLatin1Char('0'));
    return h > 0 ? QStringLiteral("%1:%2:%3%4")
                       .arg(h)
                       .arg(m, 2, 10, QLatin1Char('0'))
                       .arg(s, 2, 10, QLatin1Char('0'))
                       .arg(fraction)
                 : QStringLiteral("%1:%2%3").arg(m).arg(s, 2, 10, QLatin1Char('0')).arg(fraction);
}

QString Clock(double seconds) {
    const auto whole = static_cast<long long>(std::lround(std::max(0.0, seconds)));
    return whole >= 3600
               ? QStringLiteral("%1:%2:%3")
                     .arg(whole / 3600)
                     .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(whole % 60, 2, 10, QLatin1Char('0'))
               : QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// A container as the window offers it, from the engine's table.
struct ContainerChoice {
    Container container;
    QString label;     // "MP4 video"
    QString extension; // "mp4"
};

ContainerChoice ChoiceOf(const budget::ContainerFacts& facts) {
    return {facts.container, QString::fromUtf8(facts.label.data(), qsizetype(facts.label.size())),
            QString::fromUtf8(facts.extensions.front().substr(1).data(),
                              qsizetype(facts.extensions.front().size() - 1))};
}

ContainerChoice ChoiceOf(Container container) {
    return ChoiceOf(budget::FactsOf(container));
}

ContainerChoice ChoiceAt(int index) {
    const auto containers = budget::Containers();
    return ChoiceOf(containers[std::min<std::size_t>(static_cast<std::size_t>(std::max(0, index)),
                                                     containers.size() - 1)]);
}

struct SizeUnit {
    const char* name;
    const char* label;
};
// Both kinds of megabyte, named plainly: sites state limits in either.
constexpr std::array<SizeUnit, 4> kUnits{{
    {"MB", "MB (1,000,000 bytes)"},
    {"MiB", "MiB (1,048,576 bytes)"},
    {"GB", "GB (1,000,000,000 bytes)"},
    {"GiB", "GiB (1,073,741,824 bytes)"},
}};

constexpr std::array<int, 7> kHeights{2160, 1440, 1080, 720, 480, 360, 240};

QString FileNamePart(const QString& text) {
    QString part;
    for (const QChar c : text) {
        part += c.isLetterOrNumber() || c == QLatin1Char('-') ? c : QLatin1Char('-');
    }
    return part;
}

} // namespace

// One audio track's row: what it is, what becomes of it, at which rate.
struct FitWindow::TrackRow {
    QLabel* description = nullptr;
    QComboBox* choice = nullptr;
    QSpinBox* kbps = nullptr;
    QLabel* reason = nullptr;
};

FitWindow::FitWindow(FitWindowSetup setup, QWidget* parent)
    : QMainWindow(parent), setup_(std::move(setup)),
      settings_(setup_.settingsFile.isEmpty() ? FitSettings() : FitSettings(setup_.settingsFile)) {
    setWindowTitle(QStringLiteral("Quillmere Fit"));
    setAcceptDrops(true);
    announcer_ = new TAnnouncer(this);
    reader_.SetProber(setup_.ffprobe);
    encoderMissing_ = !platform::FindProgram(setup_.ffmpeg).has_value();

    // The form scrolls where a small screen cannot show it whole; the
    // buttons and the progress stay in view.
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);
    auto* scroll = new FormScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget(scroll);
    auto* content = content_;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BuildSourceBox());
    layout->addWidget(BuildTargetBox());
    audioBox_ = new QGroupBox(QStringLiteral("Audio tracks"), this);
    audioGrid_ = new QGridLayout(audioBox_);
    layout->addWidget(audioBox_);
    audioBox_->hide();
    layout->addWidget(BuildBudgetBox());
    layout->addWidget(BuildOutputRow());
    layout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    actionRow_ = BuildActionRow();
    outer->addWidget(actionRow_);

    connect(&reader_, &SourceReader::Done, this, &FitWindow::ShowSource);
    connect(&runner_, &JobRunner::Progressed, this, &FitWindow::JobProgressed);
    connect(&runner_, &JobRunner::Finished, this, &FitWindow::JobFinished);
    connect(&runner_, &JobRunner::Noted, this, &FitWindow::JobNoted);
    connect(&folderWatcher_, &QFutureWatcherBase::finished, this, &FitWindow::FolderShown);

    FillTargets();
    Restore();
    Recompute();
}

FitWindow::~FitWindow() = default;

QSize FitWindow::sizeHint() const {
    // The whole form where the screen has room for it.
    const QLayout* outer = centralWidget()->layout();
    const QMargins margins = outer->contentsMargins();
    QSize wanted(std::max(content_->sizeHint().width(), actionRow_->sizeHint().width()) +
                     margins.left() + margins.right() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                 content_->sizeHint().height() + actionRow_->sizeHint().height() +
                     outer->spacing() + margins.top() + margins.bottom());
    if (const QScreen* shown = screen()) {
        wanted = wanted.boundedTo(shown->availableGeometry().size() * 9 / 10);
    }
    return wanted;
}

void FitWindow::GrowToForm() {
    if (!isMaximized() && !isFullScreen()) {
        resize(size().expandedTo(sizeHint()));
    }
}

QGroupBox* FitWindow::BuildSourceBox() {
    auto* box = new QGroupBox(QStringLiteral("Video"), this);
    auto* layout = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    fileLabel_ =
        new QLabel(QStringLiteral("No video yet: drop one on this window, or open one."), box);
    fileLabel_->setWordWrap(true);
    fileLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    openButton_ = new QPushButton(QStringLiteral("&Open a video…"), box);
    row->addWidget(fileLabel_, 1);
    row->addWidget(openButton_);
    layout->addLayout(row);
    factsLabel_ = new QLabel(box);
    factsLabel_->setWordWrap(true);
    factsLabel_->setAccessibleDescription(QStringLiteral("What the video holds"));
    factsLabel_->hide();
    layout->addWidget(factsLabel_);

    // Facts typed in place of a file, when no file can be read.
    typedBox_ = new QWidget(box);
    auto* typed = new QFormLayout(typedBox_);
    typed->setContentsMargins(0, 0, 0, 0);
    typedDuration_ = new QLineEdit(typedBox_);
    typedDuration_->setPlaceholderText(QStringLiteral("1:30:00"));
    typedRate_ = new QLineEdit(typedBox_);
    typedRate_->setPlaceholderText(QStringLiteral("25 or 24000/1001"));
    typedAudio_ = new QLineEdit(QStringLiteral("128"), typedBox_);
    typedAudio_->setPlaceholderText(QStringLiteral("128, 96"));
    typed->addRow(QStringLiteral("&Duration:"), typedDuration_);
    typed->addRow(QStringLiteral("F&rame rate:"), typedRate_);
    typed->addRow(QStringLiteral("A&udio tracks (kbit/s):"), typedAudio_);
    typedBox_->hide();
    layout->addWidget(typedBox_);
    for (QLineEdit* edit : {typedDuration_, typedRate_, typedAudio_}) {
        connect(edit, &QLineEdit::textChanged, this, &FitWindow::Recompute);
    }
    connect(openButton_, &QPushButton::clicked, this, &FitWindow::ChooseFile);
    return box;
}

QGroupBox* FitWindow::BuildTargetBox() {
    auto* box = new QGroupBox(QStringLiteral("Where it must fit"), this);
    auto* form = new QFormLayout(box);
    target_ = new QComboBox(box);
    form->addRow(QStringLiteral("&Target:"), target_);
    targetNote_ = new QLabel(box);
    targetNote_->setWordWrap(true);
    form->addRow(QString(), targetNote_);

    auto* sizeRow = new QHBoxLayout;
    size_ = new QLineEdit(box);
    size_->setPlaceholderText(QStringLiteral("20"));
    unit_ = new QComboBox(box);
    for (const SizeUnit& unit : kUnits) {
        unit_->addItem(QString::fromUtf8(unit.label), QString::fromUtf8(unit.name));
    }
    unit_->setAccessibleName(QStringLiteral("Unit of the size"));
    sizeRow->addWidget(size_, 1);
    sizeRow->addWidget(unit_);
    auto* sizeLabel = new QLabel(QStringLiteral("&Size:"), box);
    sizeLabel->setBuddy(size_);
    form->addRow(sizeLabel, sizeRow);

    container_ = new QComboBox(box);
    for (const budget::ContainerFacts& facts : budget::Containers()) {
        const ContainerChoice choice = ChoiceOf(facts);
        container_->addItem(QStringLiteral("%1 (.%2)").arg(choice.label, choice.extension),
                            QString::fromUtf8(budget::ModelOf(choice.container).name.data()));
    }
    form->addRow(QStringLiteral("&Container:"), container_);

    margin_ = new QDoubleSpinBox(box);
    margin_->setRange(0, 50);
    margin_->setDecimals(2);
    margin_->setSingleStep(0.5);
    margin_->setSuffix(QStringLiteral(" %"));
    margin_->setValue(static_cast<double>(budget::kDefaultMarginPercent.Numerator()) /
                      static_cast<double>(budget::kDefaultMarginPercent.Denominator()));
    margin_->setToolTip(QStringLiteral("A share of the limit left free for the encoders' miss"));
    form->addRow(QStringLiteral("Mar&gin:"), margin_);

    height_ = new QComboBox(box);
    form->addRow(QStringLiteral("&Height:"), height_);
    FillHeights();

    connect(target_, &QComboBox::currentIndexChanged, this, [this] {
        const bool typed = target_->currentData().toString().isEmpty();
        size_->setEnabled(typed);
        unit_->setEnabled(typed);
        ProposeOutput();
        Recompute();
    });
    connect(size_, &QLineEdit::textChanged, this, [this] {
        ProposeOutput();
        Recompute();
    });
    connect(unit_, &QComboBox::currentIndexChanged, this, [this] {
        ProposeOutput();
        Recompute();
    });
    connect(container_, &QComboBox::currentIndexChanged, this, [this] {
        BuildTrackRows(true);
        ProposeOutput();
        Recompute();
    });
    connect(margin_, &QDoubleSpinBox::valueChanged, this, &FitWindow::Recompute);
    connect(height_, &QComboBox::currentIndexChanged, this, &FitWindow::Recompute);
    return box;
}

QGroupBox* FitWindow::BuildBudgetBox() {
    auto* box = new QGroupBox(QStringLiteral("Budget"), this);
    auto* layout = new QVBoxLayout(box);
    rateLabel_ = new QLabel(box);
    rateLabel_->setAccessibleDescription(QStringLiteral("Video bitrate"));
    rateLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = rateLabel_->font();
    big.setBold(true);
    rateLabel_->setFont(big);
    layout->addWidget(rateLabel_);
    bar_ = new BudgetBar(box);
    layout->addWidget(bar_);
    auto* legend = new QGridLayout;
    for (std::size_t i = 0; i < kBudgetParts.size(); ++i) {
        auto* swatch = new QLabel(box);
        const int side = swatch->fontMetrics().height() * 3 / 4;
        swatch->setFixedSize(side, side);
        swatch->setAccessibleName(
            QStringLiteral("Colour of %1").arg(QString::fromUtf8(BudgetPartName(kBudgetParts[i]))));
        swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid palette(mid);")
                                  .arg(BudgetBar::ColorOf(kBudgetParts[i]).name()));
        auto* text = new QLabel(box);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        legend->addWidget(swatch, static_cast<int>(i), 0);
        legend->addWidget(text, static_cast<int>(i), 1);
        legend_.push_back(text);
    }
    legend->setColumnStretch(1, 1);
    layout->addLayout(legend);
    messageLabel_ = new QLabel(box);
    messageLabel_->setWordWrap(true);
    messageLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    messageLabel_->setAccessibleDescription(QStringLiteral("Message"));
    layout->addWidget(messageLabel_);
    return box;
}

QWidget* FitWindow::BuildOutputRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Save &as:"), row);
    output_ = new QLineEdit(row);
    label->setBuddy(output_);
    auto* choose = new QPushButton(QStringLiteral("Choos&e…"), row);
    chooseButton_ = choose;
    choose->setAccessibleName(QStringLiteral("Choose the output file"));
    layout->addWidget(label);
    layout->addWidget(output_, 1);
    layout->addWidget(choose);
    connect(output_, &QLineEdit::textEdited, this, &FitWindow::Recompute);
    connect(choose, &QPushButton::clicked, this, &FitWindow::ChooseOutput);
    return row;
}

QWidget* FitWindow::BuildActionRow() {
    auto* row = new QWidget(this);
    auto* layout = new QGridLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    progress_ = new QProgressBar(row);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setAccessibleName(QStringLiteral("Encoding progress"));
    // The percentage shows once there is one.
    progress_->setTextVisible(false);
    statusLabel_ = new QLabel(row);
    statusLabel_->setWordWrap(true);
    statusLabel_->setAccessibleDescription(QStringLiteral("Status"));
    statusLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notesLabel_ = new QLabel(row);
    notesLabel_->setWordWrap(true);
    notesLabel_->setAccessibleDescription(QStringLiteral("What the job did"));
    notesLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notesLabel_->hide();
    encodeButton_ = new QPushButton(QStringLiteral("&Make the file"), row);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), row);
    cancelButton_->setEnabled(false);
    cancelButton_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelButton_->setToolTip(QStringLiteral("Stop the encode and remove its files (Esc)"));
    folderButton_ = new QPushButton(QStringLiteral("Show in &folder"), row);
    folderButton_->setEnabled(false);
    layout->addWidget(progress_, 0, 0, 1, 3);
    layout->addWidget(statusLabel_, 1, 0, 1, 3);
    layout->addWidget(notesLabel_, 2, 0, 1, 3);
    layout->addWidget(encodeButton_, 3, 0);
    layout->addWidget(cancelButton_, 3, 1);
    layout->addWidget(folderButton_, 3, 2);
    connect(encodeButton_, &QPushButton::clicked, this, &FitWindow::Encode);
    connect(cancelButton_, &QPushButton::clicked, this, &FitWindow::CancelEncode);
    connect(folderButton_, &QPushButton::clicked, this, &FitWindow::ShowInFolder);
    return row;
}

void FitWindow::FillTargets() {
    const QSignalBlocker block(target_);
    target_->clear();
    for (const budget::TargetPreset& preset : setup_.targets.presets) {
        const QString bytes = Grouped(preset.bytes);
        target_->addItem(QStringLiteral("%1 — %2 B (checked %3)")
                             .arg(QString::fromStdString(preset.name), bytes,
                                  QString::fromStdString(preset.checked)),
                         QString::fromStdString(preset.name));
        target_->setItemData(target_->count() - 1, QString::fromStdString(preset.source),
                             Qt::ToolTipRole);
    }
    target_->addItem(QStringLiteral("A size I type"), QString());
}

void FitWindow::Restore() {
    const RememberedChoices remembered = settings_.Load();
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
    const int container = container_->findData(remembered.container);
    if (container >= 0) {
        container_->setCurrentIndex(container);
    }
    const bool typed = target_->currentData().toString().isEmpty();
    size_->setEnabled(typed);
    unit_->setEnabled(typed);
}

void FitWindow::Remember() {
    RememberedChoices choices;
    choices.target = target_->currentData().toString();
    if (choices.target.isEmpty()) {
        choices.size = size_->text().trimmed();
        choices.unit = unit_->currentData().toString();
    }
    choices.container = container_->currentData().toString();
    const QString output = output_->text().trimmed();
    choices.folder = output.isEmpty() ? settings_.Load().folder : QFileInfo(output).absolutePath();
    settings_.Save(choices);
}

void FitWindow::ChooseFile() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open a video"), QFileInfo(sourcePath_).absolutePath(),
        QStringLiteral("Videos (*.mp4 *.m4v *.mkv *.webm *.avi *.ts *.m2ts *.mts *.mov *.mpg "
                       "*.mpeg *.flv *.wmv *.3gp *.ogv);;All files (*)"));
    if (!path.isEmpty()) {
        OpenPath(path);
    }
}

void FitWindow::ChooseOutput() {
    const ContainerChoice choice = ChoiceOf(form_.container);
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save the fitted video as"), output_->text(),
        QStringLiteral("%1 (*.%2)").arg(choice.label, choice.extension), nullptr,
        QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty()) {
        output_->setText(path);
        Recompute();
    }
}

void FitWindow::Open(const QString& argument) {
    const DroppedFile file = FileOfArgument(argument);
    if (!file.error.isEmpty()) {
        SetNotice(file.error);
        return;
    }
    OpenPath(file.path);
}

void FitWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && !runner_.Running()) {
        event->acceptProposedAction();
    }
}

void FitWindow::dropEvent(QDropEvent* event) {
    const DroppedFile file = FileOfDrop(event->mimeData()->urls());
    event->acceptProposedAction();
    if (!file.error.isEmpty()) {
        SetNotice(file.error);
        return;
    }
    OpenPath(file.path);
}

void FitWindow::OpenPath(const QString& path) {
    if (runner_.Running()) {
        return;
    }
    sourcePath_ = path;
    notice_.clear();
    encoderMissing_ =
        !platform::FindProgram(setup_.ffmpeg).has_value(); // it may have been installed since
    form_.source.reset();
    fileLabel_->setText(QStringLiteral("Reading %1…").arg(QFileInfo(path).fileName()));
    factsLabel_->hide();
    folderButton_->setEnabled(false);
    statusLabel_->clear();
    reader_.Read(path);
    Recompute();
}

void FitWindow::ShowSource(const QString& path, const fit::ProbeResult& result) {
    sourcePath_ = path;
    fileLabel_->setText(path);
    if (!result.HasValue()) {
        const fit::ProbeError& error = result.Error();
        proberMissing_ = error.failure == fit::ProbeFailure::ProberMissing;
        typedBox_->setVisible(proberMissing_);
        QString text = QString::fromStdString(error.message);
        text.front() = text.front().toUpper();
        if (proberMissing_) {
            text += QStringLiteral(". Type the video's facts below to see its budget.");
        }
        notice_ = text;
        BuildTrackRows(false);
        Recompute();
        emit SourceRead();
        return;
    }
    proberMissing_ = false;
    typedBox_->hide();
    form_.source = *result;
    const fit::SourceMedia& media = *form_.source;
    QStringList facts;
    facts << QStringLiteral("Duration %1").arg(Seconds(media.durationSeconds));
    facts << QStringLiteral("%1 frames/s%2")
                 .arg(Rate(media.video.averageFrameRate),
                      media.video.variableFrameRate ? QStringLiteral(" (variable)") : QString());
    facts << QStringLiteral("%1×%2 %3")
                 .arg(media.video.width)
                 .arg(media.video.height)
                 .arg(QString::fromStdString(media.video.codec));
    facts << QStringLiteral("%1 B").arg(Grouped(media.fileBytes));
    QString text = facts.join(QStringLiteral(" · "));
    if (media.audio.empty()) {
        text += QStringLiteral("\nNo audio.");
    }
    factsLabel_->setText(text);
    factsLabel_->show();
    BuildTrackRows(false);
    FillHeights();
    ProposeOutput();
    Recompute();
    GrowToForm();
    announcer_->SetSpoken({});
    announcer_->Say(QStringLiteral("Read %1: %2").arg(QFileInfo(path).fileName(), text));
    emit SourceRead();
}

void FitWindow::BuildTrackRows(bool keepChoices) {
    // What the user chose per track, carried over to the rows for another
    // container; a rate left at the old container's usual one takes the new one's.
    struct Chosen {
        int choice;
        int kbps;
        bool usualRate;
    };
    std::vector<Chosen> chosen;
    for (const auto& row : tracks_) {
        chosen.push_back(
            {row->choice->currentIndex(), row->kbps->value(), row->kbps->value() == usualKbps_});
    }
    if (!keepChoices) {
        chosen.clear();
    }
    for (const auto& row : tracks_) {
        delete row->description;
        delete row->choice;
        delete row->kbps;
        delete row->reason;
    }
    tracks_.clear();
    if (!form_.source || form_.source->audio.empty()) {
        audioBox_->hide();
        return;
    }
    const Container container = ChoiceAt(container_->currentIndex()).container;
    usualKbps_ = static_cast<int>(budget::FactsOf(container).audioBitsPerSecond / 1000);
    int line = 0;
    QWidget* previous = height_;
    for (const fit::AudioStreamFacts& track : form_.source->audio) {
        auto row = std::make_unique<TrackRow>();
        const QString name = QStringLiteral("Track %1").arg(track.audioIndex + 1);
        QString what = QStringLiteral("%1: %2, %3 Hz, %4, %5 kbit/s")
                           .arg(name, QString::fromStdString(track.codec),
                                Grouped(track.sampleRate), Channels(track.channels))
                           .arg(Fixed(track.bitsPerSecond / Rational(1000), 0));
        if (!track.language.empty() && track.language != "und") {
            what += QStringLiteral(" (%1)").arg(QString::fromStdString(track.language));
        }
        row->description = new QLabel(what, audioBox_);
        row->choice = new QComboBox(audioBox_);
        row->choice->addItem(QStringLiteral("Keep as it is"));
        row->choice->addItem(QStringLiteral("Re-encode"));
        row->choice->addItem(QStringLiteral("Leave out"));
        row->choice->setAccessibleName(name + QStringLiteral(": what becomes of it"));
        row->kbps = new QSpinBox(audioBox_);
        row->kbps->setRange(8, 512);
        row->kbps->setSuffix(QStringLiteral(" kbit/s"));
        row->kbps->setValue(usualKbps_);
        row->kbps->setAccessibleName(name + QStringLiteral(": rate to re-encode at"));
        row->reason = new QLabel(audioBox_);
        row->reason->setWordWrap(true);
        const bool holds = budget::HoldsAudio(container, track.codec);
        if (!holds) {
            // The engine would refuse the copy: offer it disabled, and say why.
            auto* model = qobject_cast<QStandardItemModel*>(row->choice->model());
            model->item(0)->setEnabled(false);
            row->reason->setText(QStringLiteral("%1 cannot hold %2 as it is, so it is re-encoded.")
                                     .arg(ChoiceOf(container).label.section(' ', 0, 0),
                                          QString::fromStdString(track.codec)));
            row->choice->setItemData(0, row->reason->text(), Qt::ToolTipRole);
        }
        const std::size_t index = tracks_.size();
        if (index < chosen.size()) {
            const Chosen& was = chosen[index];
            row->choice->setCurrentIndex(was.choice == 0 && !holds ? 1 : was.choice);
            if (!was.usualRate) {
                row->kbps->setValue(was.kbps);
            }
        } else {
            row->choice->setCurrentIndex(1);
        }
        row->kbps->setEnabled(row->choice->currentIndex() == 1);
        // In the order they are seen: between the height and the output.
        setTabOrder(previous, row->choice);
        setTabOrder(row->choice, row->kbps);
        previous = row->kbps;
        audioGrid_->addWidget(row->description, line, 0);
        audioGrid_->addWidget(row->choice, line, 1);
        audioGrid_->addWidget(row->kbps, line, 2);
        audioGrid_->addWidget(row->reason, line + 1, 0, 1, 3);
        row->reason->setVisible(!holds);
        QComboBox* choice = row->choice;
        QSpinBox* kbps = row->kbps;
        connect(choice, &QComboBox::currentIndexChanged, this, [this, choice, kbps] {
            kbps->setEnabled(choice->currentIndex() == 1);
            Recompute();
        });
        connect(kbps, &QSpinBox::valueChanged, this, &FitWindow::Recompute);
        tracks_.push_back(std::move(row));
        line += 2;
    }
    setTabOrder(previous, output_);
    audioBox_->show();
}

void FitWindow::FillHeights() {
    const QSignalBlocker block(height_);
    height_->clear();
    const int source = form_.source ? form_.source->video.height : 0;
    height_->addItem(source > 0 ? QStringLiteral("As the source (%1)").arg(source)
                                : QStringLiteral("As the source"),
                     0);
    for (const int height : kHeights) {
        if (height < source) {
            height_->addItem(QString::number(height), height);
        }
    }
}

void FitWindow::ProposeOutput() {
    const ContainerChoice choice = ChoiceAt(container_->currentIndex());
    const QString extension = choice.extension;
    // A name the user typed or chose stays; one the window proposed follows
    // the file, the target and the container.
    const bool edited = !output_->text().trimmed().isEmpty() && output_->text() != proposedOutput_;
    if (edited) {
        // The name typed keeps its stem; the extension follows the container.
        const QFileInfo info(output_->text().trimmed());
        const auto named = budget::ContainerOfName(info.filePath().toStdString());
        if (!info.fileName().isEmpty() && named && *named != choice.container) {
            output_->setText(info.path() + QLatin1Char('/') + info.completeBaseName() +
                             QLatin1Char('.') + extension);
        }
        return;
    }
    if (sourcePath_.isEmpty()) {
        return;
    }
    const QFileInfo source(sourcePath_);
    QString folder = settings_.Load().folder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = source.absolutePath();
    }
    const QString target = target_->currentData().toString();
    const QString tag =
        target.isEmpty() ? FileNamePart(size_->text().trimmed() + unit_->currentData().toString())
                         : FileNamePart(target);
    proposedOutput_ = QStringLiteral("%1/%2-%3.%4")
                          .arg(folder, source.completeBaseName(),
                               tag.isEmpty() ? QStringLiteral("fit") : tag, extension);
    output_->setText(proposedOutput_);
}

void FitWindow::ReadForm() {
    form_.container = ChoiceAt(container_->currentIndex()).container;
    const QString name = target_->currentData().toString();
    form_.limitBytes = 0;
    form_.limitName.clear();
    if (!name.isEmpty()) {
        if (const budget::TargetPreset* preset =
                budget::FindTargetPreset(setup_.targets, name.toStdString())) {
            form_.limitBytes = preset->bytes;
            form_.limitName = preset->name;
            targetNote_->setText(QStringLiteral("%1, as checked on %2.")
                                     .arg(QString::fromStdString(preset->description),
                                          QString::fromStdString(preset->checked)));
            targetNote_->setToolTip(QString::fromStdString(preset->source));
            targetNote_->show();
        }
    } else {
        targetNote_->clear();
        targetNote_->hide();
        if (!setup_.targets.error.empty()) {
            targetNote_->setText(QStringLiteral("The named targets could not be read: %1.")
                                     .arg(QString::fromStdString(setup_.targets.error)));
            targetNote_->show();
        }
        const QString typed = size_->text().trimmed();
        if (!typed.isEmpty()) {
            const std::string text =
                typed.toStdString() + unit_->currentData().toString().toStdString();
            const auto size = budget::ParseByteSize(text);
            if (size.value && *size.value > 0) {
                form_.limitBytes = *size.value;
                form_.limitName =
                    typed.toStdString() + " " + unit_->currentData().toString().toStdString();
            } else {
                targetNote_->setText(QStringLiteral("The size is no number of %1.")
                                         .arg(unit_->currentData().toString()));
                targetNote_->show();
            }
        }
    }
    form_.marginPercent = Rational(static_cast<Int128>(std::llround(margin_->value() * 100)), 100);
    const int height = height_->currentData().toInt();
    form_.height = height > 0 ? std::optional<int>(height) : std::nullopt;
    form_.audio.clear();
    for (const auto& row : tracks_) {
        fit::AudioTrackChoice choice;
        switch (row->choice->currentIndex()) {
        case 0:
            choice.choice = fit::AudioChoice::Copy;
            break;
        case 2:
            choice.choice = fit::AudioChoice::Drop;
            break;
        default:
            choice.choice = fit::AudioChoice::Encode;
            choice.bitsPerSecond = Int128(row->kbps->value()) * 1000;
            break;
        }
        form_.audio.push_back(choice);
    }
    form_.output = output_->text().trimmed().toStdString();
    form_.typed.reset();
    typedError_.clear();
    if (!form_.source && proberMissing_) {
        const auto typed =
            ReadTypedSource(typedDuration_->text().toStdString(), typedRate_->text().toStdString(),
                            typedAudio_->text().toStdString());
        if (const auto* facts = std::get_if<TypedSource>(&typed)) {
            form_.typed = *facts;
        } else if (!typedDuration_->text().trimmed().isEmpty() ||
                   !typedRate_->text().trimmed().isEmpty()) {
            typedError_ = QString::fromStdString(std::get<std::string>(typed));
        }
    }
}

void FitWindow::Recompute() {
    if (runner_.Running()) {
        return;
    }
    ReadForm();
    preview_ = PreviewBudget(form_);
    ShowPreview();
}

void FitWindow::ShowPreview() {
    bar_->SetPreview(preview_);
    const bool planned = preview_.state == PreviewState::Planned;
    bar_->setVisible(planned);
    for (std::size_t i = 0; i < legend_.size(); ++i) {
        const QString text =
            planned ? QStringLiteral("%1: %2 B (%3 %)")
                          .arg(QString::fromUtf8(BudgetPartName(kBudgetParts[i])))
                          .arg(Grouped(RoundedWhole(preview_.parts[i])))
                          .arg(Fixed(
                              preview_.parts[i] * Rational(100) / Rational(preview_.limitBytes), 2))
                    : QString();
        legend_[i]->setText(text);
    }
    QStringList parts;
    for (QLabel* label : legend_) {
        if (!label->text().isEmpty()) {
            parts << label->text();
        }
    }
    bar_->setAccessibleDescription(parts.join(QStringLiteral("; ")));
    if (planned) {
        QString rate = QStringLiteral("Video: %1 kbit/s").arg(Grouped(preview_.videoKbps));
        if (preview_.bitsPerPixel) {
            rate += QStringLiteral(", %1 bits per pixel").arg(Fixed(*preview_.bitsPerPixel, 3));
        }
        rateLabel_->setText(rate);
    } else {
        rateLabel_->setText(QString());
    }
    // Lines for the user, most pressing first; `blocked` when the file cannot be made.
    QStringList lines;
    bool problem = false;
    bool blocked = !planned || !form_.source || encoderMissing_;
    if (!notice_.isEmpty()) {
        // What went wrong with the file opened or dropped; a refused drop does
        // not stop the file opened before it.
        lines << notice_;
        problem = true;
    }
    if (!typedError_.isEmpty()) {
        lines << typedError_;
        problem = true;
    }
    if (!planned) {
        if (notice_.isEmpty() || form_.source || form_.typed) {
            lines << QString::fromStdString(preview_.message);
        }
        problem = problem || preview_.state == PreviewState::NothingFits ||
                  preview_.state == PreviewState::Refused;
    } else if (preview_.sourceCeilingKbps) {
        lines << QStringLiteral("The target allows more than the video's own %1 kbit/s; the "
                                "file is made at that rate, as more would not look better.")
                     .arg(Grouped(*preview_.sourceCeilingKbps));
    }
    if (planned && form_.source) {
        if (form_.output.empty()) {
            lines << QStringLiteral("Give the output file a name.");
            problem = blocked = true;
        } else if (budget::ContainerOfName(form_.output) != form_.container) {
            lines << QStringLiteral("The output's name must end in .%1 for %2.")
                         .arg(ChoiceOf(form_.container).extension, ChoiceOf(form_.container).label);
            problem = blocked = true;
        }
    }
    if (encoderMissing_) {
        lines << QStringLiteral("ffmpeg was not found: install the Debian package ffmpeg "
                                "(sudo apt-get install ffmpeg) to make files.");
        problem = true;
    }
    const QString message = lines.join(QLatin1Char('\n'));
    ShowMessage(message, problem);
    encodeButton_->setEnabled(!blocked && !reader_.Reading() && !runner_.Running());
    encodeButton_->setAccessibleDescription(blocked ? message : QString());
}

void FitWindow::SetNotice(const QString& text) {
    notice_ = text;
    Recompute();
}

void FitWindow::ShowMessage(const QString& text, bool problem) {
    messageLabel_->setText(text);
    messageLabel_->setVisible(!text.isEmpty());
    QPalette palette = messageLabel_->palette();
    palette.setColor(QPalette::WindowText, problem ? QColor(0xa0, 0x10, 0x10)
                                                   : this->palette().color(QPalette::WindowText));
    messageLabel_->setPalette(palette);
}

QString FitWindow::Message() const {
    return messageLabel_->text();
}

QString FitWindow::Result() const {
    return statusLabel_->text();
}

void FitWindow::Encode() {
    if (stopping_) {
        return;
    }
    Recompute();
    if (!preview_.plan || !form_.source || !encodeButton_->isEnabled()) {
        return;
    }
    fit::FitRequest request = RequestOf(form_);
    request.ffmpeg = setup_.ffmpeg;
    request.ffprobe = setup_.ffprobe;
    std::error_code error;
    if (std::filesystem::equivalent(request.output, request.source, error)) {
        ShowMessage(QStringLiteral("The output would write over the video itself: choose another "
                                   "name."),
                    true);
        return;
    }
    if (std::filesystem::exists(request.output, error)) {
        const auto answer =
            QMessageBox::question(this, QStringLiteral("Replace the file?"),
                                  QStringLiteral("%1 exists. Replace it with the fitted video?")
                                      .arg(QString::fromStdString(request.output.string())),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes || stopping_) {
            return;
        }
        request.replaceOutput = true;
    }
    Remember();
    keptOutput_ = request.output;
    lastAnnouncedTry_ = 0;
    notes_.clear();
    notesLabel_->clear();
    notesLabel_->hide();
    SetEncodingControls(true);
    statusLabel_->setText(QStringLiteral("Starting…"));
    runner_.Start(std::move(request), *preview_.plan);
}

void FitWindow::CancelEncode() {
    if (!runner_.Running()) {
        return;
    }
    statusLabel_->setText(QStringLiteral("Cancelling…"));
    runner_.Cancel();
}

void FitWindow::SetEncodingControls(bool encoding) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{openButton_, target_, size_, unit_, container_, margin_,
                                         height_, audioBox_, output_, chooseButton_, typedBox_}) {
        control->setEnabled(!encoding);
    }
    if (!encoding) {
        const bool typed = target_->currentData().toString().isEmpty();
        size_->setEnabled(typed);
        unit_->setEnabled(typed);
    }
    cancelButton_->setEnabled(encoding);
    encodeButton_->setEnabled(!encoding);
    folderButton_->setEnabled(false);
    progress_->setTextVisible(encoding);
    if (encoding) {
        progress_->setValue(0);
        cancelButton_->setFocus();
    }
}

void FitWindow::JobProgressed(const fit::JobProgress& progress) {
    const int percent = static_cast<int>(std::clamp(progress.fraction, 0.0, 1.0) * 100);
    // Measuring and judging report no fraction: the bar keeps the pass's.
    const bool passes = progress.state == fit::JobState::AudioPass ||
                        progress.state == fit::JobState::FirstPass ||
                        progress.state == fit::JobState::SecondPass;
    if (passes) {
        progress_->setValue(percent);
    }
    const std::string_view state = fit::JobStateName(progress.state);
    QString step = QString::fromUtf8(state.data(), static_cast<qsizetype>(state.size()));
    step.front() = step.front().toUpper();
    if (progress.tryNumber > 0) {
        step = QStringLiteral("Try %1: %2 at %3 kbit/s")
                   .arg(progress.tryNumber)
                   .arg(step.toLower())
                   .arg(Grouped(progress.videoKbps));
    }
    QString text = passes ? QStringLiteral("%1, %2 %").arg(step).arg(percent) : step;
    if (progress.speed) {
        text += QStringLiteral(", %1× speed").arg(*progress.speed, 0, 'f', 1);
    }
    if (progress.secondsLeft) {
        text += QStringLiteral(", %1 left").arg(Clock(*progress.secondsLeft));
    }
    statusLabel_->setText(text);
    progress_->setFormat(progress.tryNumber > 0
                             ? QStringLiteral("Try %1: %p %").arg(progress.tryNumber)
                             : QStringLiteral("%p %"));
    if (progress.tryNumber > lastAnnouncedTry_) {
        lastAnnouncedTry_ = progress.tryNumber;
        announcer_->Say(QStringLiteral("Try %1 at %2 kbit/s")
                            .arg(progress.tryNumber)
                            .arg(Grouped(progress.videoKbps)));
    }
}

void FitWindow::JobNoted(const QString& line) {
    // The last few of the job's notes: the audio's real bytes, each try's
    // size and the next rate, why no further try is made.
    constexpr qsizetype kShown = 3;
    notes_ << line.left(1).toUpper() + line.mid(1);
    while (notes_.size() > kShown) {
        notes_.removeFirst();
    }
    notesLabel_->setText(notes_.join(QLatin1Char('\n')));
    notesLabel_->show();
}

void FitWindow::JobFinished(const fit::JobResult& result) {
    SetEncodingControls(false);
    QString text;
    switch (result.end) {
    case fit::JobEnd::Fitted: {
        progress_->setValue(100);
        progress_->setTextVisible(true);
        const Rational full =
            Rational(result.outputBytes) * Rational(100) / Rational(form_.limitBytes);
        text = QStringLiteral("Done: %1 is %2 B of the %3 B limit (%4 % full), in %5 %6.")
                   .arg(QFileInfo(QString::fromStdString(keptOutput_.string())).fileName(),
                        Grouped(result.outputBytes), Grouped(form_.limitBytes), Fixed(full, 2))
                   .arg(result.tries.size())
                   .arg(result.tries.size() == 1 ? QStringLiteral("try") : QStringLiteral("tries"));
        folderButton_->setEnabled(true);
        break;
    }
    case fit::JobEnd::Cancelled: {
        progress_->setValue(0);
        const auto& left = runner_.LeftAfterCancel();
        if (left.empty()) {
            text = QStringLiteral("Cancelled. The partial files are removed; nothing was left "
                                  "behind.");
        } else {
            QStringList names;
            for (const auto& path : left) {
                names << QString::fromStdString(path.string());
            }
            text = QStringLiteral("Cancelled, but these could not be removed: %1")
                       .arg(names.join(QStringLiteral(", ")));
        }
        break;
    }
    default: {
        progress_->setValue(0);
        text = QString::fromStdString(result.message);
        if (!text.isEmpty()) {
            text.front() = text.front().toUpper();
        }
        if (!result.encoderLines.empty()) {
            QStringList lines;
            for (const std::string& line : result.encoderLines) {
                lines << QString::fromStdString(line);
            }
            text +=
                QStringLiteral("\n%1 said:\n").arg(QString::fromStdString(result.failedProgram)) +
                lines.join(QLatin1Char('\n'));
        }
        if (!result.failedCommand.empty()) {
            text +=
                QStringLiteral("\nTo repeat it: ") + QString::fromStdString(result.failedCommand);
        }
        break;
    }
    }
    progress_->setFormat(QStringLiteral("%p %"));
    statusLabel_->setText(text);
    announcer_->SetSpoken({}); // the same result twice is still news
    announcer_->Say(text);
    Recompute();
    // The focus was on Cancel, which is now disabled: it goes where the next step is.
    if (result.end == fit::JobEnd::Fitted) {
        folderButton_->setFocus();
    } else {
        encodeButton_->setFocus();
    }
    emit EncodeEnded();
}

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
    const QString name = QString::fromStdString(keptOutput_.filename().string());
    switch (folderWatcher_.result()) {
    case platform::FolderShowing::ShownInFileManager:
        break;
    case platform::FolderShowing::OpenedFolder:
        statusLabel_->setText(statusLabel_->text() +
                              QStringLiteral("\nIts folder was opened; the file is %1.").arg(name));
        break;
    case platform::FolderShowing::Failed:
        statusLabel_->setText(statusLabel_->text() +
                              QStringLiteral("\nNo file manager could be started; the file is %1.")
                                  .arg(QString::fromStdString(keptOutput_.string())));
        break;
    }
}

void FitWindow::closeEvent(QCloseEvent* event) {
    if (runner_.Running() && !stopping_) {
        const auto answer = QMessageBox::question(
            this, QStringLiteral("Stop the encode?"),
            QStringLiteral("The file is still being made. Stop, and remove the partial files?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        runner_.Cancel();
    }
    Remember();
    event->accept();
}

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
