#include "mainunit.h"

#include "formloading.h"
#include "transparentpicture.h"

#include <QEvent>
#include <QRadioButton>

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    {
        // Controls get their stored values before any handler is attached.
        const TFormLoading loading;
        setupUi(this);
    }
    // Single fixed border, system menu and minimise, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(593, 250);
    move(216, 226);
    ShowPictures();
    KeepOnlySelectedFormatInTabChain();
    ComboBox1->setFocus(Qt::OtherFocusReason);
    FormCreate(this);
    ConnectHandlers();
}

void TForm1::ConnectHandlers() {
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(ComboBox1); });
    connect(CDCount, &TSpinEdit::OnChange, this, &TForm1::ComboBox1Change);
    connect(audiobitrate, &QComboBox::activated, this,
            [this] { audiobitrateChange(audiobitrate); });
    connect(TimeEdit, &TSpinEdit::OnChange, this, &TForm1::TimeEditChange);
    connect(FileSizeMb, &TSpinEdit::OnChange, this, &TForm1::FileSizeMBChange);
    // toggled(true) comes from the newly selected button alone; clicking the
    // button that is already selected raises nothing.
    for (QRadioButton* button : {divx3, divx4, vcd, svcd, xvcd}) {
        connect(button, &QAbstractButton::toggled, this, [this, button](bool checked) {
            KeepOnlySelectedFormatInTabChain();
            if (checked) {
                divx3Click(button);
            }
        });
    }
    // A user who unticks "Use audio" expects the result to follow at once.
    connect(audio, &QAbstractButton::toggled, this, [this] { TimeEditChange(audio); });
}

void TForm1::ShowPictures() {
    const struct {
        QLabel* image;
        const char* name;
    } pictures[] = {{Image3, "clapperboard"}, {Image1, "disc"}, {Image2, "camera"}};
    for (const auto& picture : pictures) {
        const QPixmap pixmap = LoadTransparentPicture(
            QStringLiteral(":/pictures/") + QLatin1String(picture.name), devicePixelRatioF());
        picture.image->setPixmap(pixmap);
        picture.image->resize(pixmap.deviceIndependentSize().toSize()); // sized to the picture
    }
}

void TForm1::KeepOnlySelectedFormatInTabChain() {
    // Tab reaches the selected format button only; arrow keys move within the group.
    for (QRadioButton* button : {divx3, divx4, vcd, svcd, xvcd}) {
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void TForm1::SetWarning(const QString& text) {
    warning->setText(text);
    warning->resize(warning->sizeHint().width(), warning->height()); // width follows the text
}

bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true; // coming back from another program does not count
        FormActivate(this);
    }
    return QWidget::event(event);
}

void TForm1::FormCreate(QObject* /*sender*/) {
    SetWarning(QString());
    RateFactor = quillmere::RateFactorOf(quillmere::TargetFormat::DivX4);
    AudioRateTable = quillmere::AudioRateTable;
}

void TForm1::FormActivate(QObject* sender) {
    audiobitrateChange(sender);
}

void TForm1::audiobitrateChange(QObject* sender) {
    const auto index = static_cast<std::size_t>(audiobitrate->currentIndex());
    if (index >= AudioRateTable.size()) {
        return; // the list always has a selection; guard all the same
    }
    AudioRate = AudioRateTable[index].AudioRate;
    AudioCorrection = AudioRateTable[index].AudioCorrection;
    TimeEditChange(sender);
}

void TForm1::ComboBox1Change(QObject* /*sender*/) {
    if (CDCount->text().isEmpty()) {
        return;
    }
    const std::optional<std::int64_t> size =
        quillmere::ComputeTargetSizeMb(ComboBox1->currentIndex(), CDCount->Value());
    if (!size) {
        return;
    }
    // Raises the size box's change event, and so the recalculation, only
    // when the text differs.
    FileSizeMb->setText(QString::number(*size));
}

void TForm1::FileSizeMBChange(QObject* sender) {
    TimeEditChange(sender);
}

void TForm1::divx3Click(QObject* sender) {
    using quillmere::TargetFormat;
    SetWarning(QString());
    const struct {
        QObject* button;
        TargetFormat format;
    } formats[] = {{divx3, TargetFormat::DivX3},
                   {divx4, TargetFormat::DivX4},
                   {vcd, TargetFormat::Vcd},
                   {svcd, TargetFormat::Svcd},
                   {xvcd, TargetFormat::Xvcd}};
    for (const auto& candidate : formats) {
        if (sender == candidate.button) {
            RateFactor = quillmere::RateFactorOf(candidate.format);
            const std::string_view text = quillmere::WarningTextOf(candidate.format);
            SetWarning(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
            break;
        }
    }
    TimeEditChange(sender);
}

void TForm1::TimeEditChange(QObject* /*sender*/) {
    if (TimeEdit->text().isEmpty() || FileSizeMb->text().isEmpty()) {
        return; // the result keeps what it showed
    }
    const quillmere::VideoBitrateResult result = quillmere::ComputeVideoBitrate(
        TimeEdit->Value(), FileSizeMb->Value(), RateFactor, audio->isChecked(), divx4->isChecked(),
        svcd->isChecked(), AudioRate, AudioCorrection);
    VideoBitrate->setText(QString::fromStdString(quillmere::FormatVideoBitrate(result)));
}
