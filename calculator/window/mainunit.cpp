#include "mainunit.h"

#include "accessiblegroup.h"
#include "announcer.h"
#include "formloading.h"
#include "mainunitaccessible.h"
#include "productfacts.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRadioButton>

#include <initializer_list>

namespace {

// The designed font, or a smaller size of it, down to smallestPixelSize:
// the largest in which text, drawn on widget, fits room.
QFont FontThatFits(const QFont& designed, const QString& text, qreal room, const QWidget* widget,
                   int smallestPixelSize) {
    QFont font = designed;
    for (int pixelSize = QFontInfo(designed).pixelSize();
         QFontMetricsF(font, widget).horizontalAdvance(text) > room &&
         pixelSize > smallestPixelSize;) {
        font.setPixelSize(--pixelSize);
    }
    return font;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), placement_(this, kDesignedPosition) {
    TForm1Accessible::Install();
    {
        // Controls get their stored values before any handler is attached.
        const TFormLoading loading;
        setupUi(this);
    }
    // Single fixed border, system menu and minimise, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // uic keeps the form's size but not its place.
    setFixedSize(size());
    move(kDesignedPosition);
    setWindowTitle(QString::fromLatin1(quillmere::product::kCaption));
    resultFont_ = VideoBitrate->font();
    FitControlsToTexts();
    KeepOnlySelectedFormatInTabChain();
    SetUpAccessibility();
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
    // button that is already selected raises nothing. Each button is the
    // context of its own connection: assistive technologies are told that a
    // button controls whatever receives its signals, and the window is no
    // control of the buttons.
    for (QRadioButton* button : {divx3, divx4, vcd, svcd, xvcd}) {
        connect(button, &QAbstractButton::toggled, button, [this, button](bool checked) {
            KeepOnlySelectedFormatInTabChain();
            if (checked) {
                divx3Click(button);
            }
        });
    }
    // A user who unticks "Use audio" expects the result to follow at once.
    connect(audio, &QAbstractButton::toggled, audio, [this] { TimeEditChange(audio); });
}

void TForm1::SetUpAccessibility() {
    // The unit beside a box says what its number counts.
    TimeEdit->setAccessibleDescription(Label2->Caption());
    FileSizeMb->setAccessibleDescription(Label3->Caption());
    // The format buttons are one choice under the "Video" heading; the
    // hidden one stays out of sight of assistive technologies as well.
    new TAccessibleGroup(Label11, {divx3, divx4, vcd, svcd, xvcd});
    announcer_ = new TAnnouncer(this);
}

QString TForm1::SpokenResult() const {
    const QString note = warning->Caption();
    return note.isEmpty() ? VideoBitrate->text() : VideoBitrate->text() + QLatin1Char(' ') + note;
}

void TForm1::AnnounceResult() {
    // The result the window opens with is read with the window itself.
    if (activated_) {
        announcer_->Say(SpokenResult());
    }
}

void TForm1::FitControlsToTexts() {
    // The layout's widths are the least; a font that needs more room gets it.
    for (QWidget* control : std::initializer_list<QWidget*>{audio, divx3, divx4, vcd, svcd, xvcd,
                                                            ComboBox1, audiobitrate}) {
        control->resize(qMax(control->width(), control->sizeHint().width()), control->height());
    }
    // A caption that has grown into the input it names, on its right, is
    // drawn a little smaller until it fits the room left to it.
    constexpr int kGap = 4;
    constexpr int kSmallestPixelSize = 7;
    for (TLabel* label : findChildren<TLabel*>(Qt::FindDirectChildrenOnly)) {
        const QWidget* input = label->buddy();
        if (!input || input->focusPolicy() == Qt::NoFocus || input->x() <= label->x()) {
            continue;
        }
        const int room = input->x() - kGap - label->x();
        if (label->width() > room) {
            // An auto-sized label: it fits itself to the new font.
            label->setFont(
                FontThatFits(label->font(), label->text(), room, label, kSmallestPixelSize));
        }
    }
}

void TForm1::FitResultText() {
    // The result keeps its centred box. Label7 and the warning line reach
    // into that box from the left, so a text too wide for the room between
    // them and the box's right edge, kept centred, is drawn smaller rather
    // than cut or covered.
    constexpr int kGap = 4;
    constexpr int kSmallestPixelSize = 6;
    const QRect box = VideoBitrate->geometry();
    qreal left = box.left();
    for (const TLabel* neighbour : {Label7, warning}) {
        if (!neighbour->Caption().isEmpty() && neighbour->geometry().intersects(box)) {
            left = qMax(left, qreal(neighbour->geometry().right() + 1 + kGap));
        }
    }
    const qreal centre = box.left() + box.width() / 2.0;
    const qreal room = qMin(qreal(box.width()), 2 * (centre - left));
    const QFont font =
        FontThatFits(resultFont_, VideoBitrate->text(), room, VideoBitrate, kSmallestPixelSize);
    if (VideoBitrate->font() != font) {
        VideoBitrate->setFont(font);
    }
}

void TForm1::KeepOnlySelectedFormatInTabChain() {
    // Tab reaches the selected format button only; arrow keys move within the group.
    for (QRadioButton* button : {divx3, divx4, vcd, svcd, xvcd}) {
        button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void TForm1::SetWarning(const QString& text) {
    warning->SetCaption(text); // an auto-sized label: its width follows the text
    FitResultText();
    AnnounceResult(); // a note that shows or goes is spoken with the result
}

bool TForm1::event(QEvent* event) {
    // Coming back from another program does not count as the first activation.
    const bool first = event->type() == QEvent::WindowActivate && !activated_;
    if (first) {
        activated_ = true;
        FormActivate(this);
        announcer_->SetSpoken(SpokenResult());
    }
    const bool handled = QWidget::event(event);
    if (first) {
        // The first control shows its focus mark from the start, as after
        // Tab. Set once activation is done: showing the window clears it.
        setAttribute(Qt::WA_KeyboardFocusChange);
        if (QWidget* focused = focusWidget()) {
            focused->update();
        }
    }
    return handled;
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placement_.OnShown(*event);
}

bool TForm1::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    placement_.OnNativeEvent(eventType, message);
    return QWidget::nativeEvent(eventType, message, result);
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
    FitResultText();
    AnnounceResult();
}
