#include "spinedit.h"

#include "integerreading.h"
#include "spinbutton.h"
#include "spineditaccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLocale>

#include <algorithm>
#include <limits>
#include <utility>

namespace {
constexpr int kButtonWidth = 15;
}

TSpinEdit::TSpinEdit(QWidget* parent, Beeper beep)
    : QLineEdit(parent), up_(new TSpinButton(Qt::UpArrow, this)),
      down_(new TSpinButton(Qt::DownArrow, this)), beep_(std::move(beep)) {
    TSpinEditAccessible::Install();
    setTextMargins(0, 0, kButtonWidth, 0);
    // Keep the caret where the user puts it; a button press brings focus here.
    connect(up_, &QAbstractButton::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
    connect(down_, &QAbstractButton::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
    connect(up_, &QAbstractButton::clicked, this, [this] { Step(+1); });
    connect(down_, &QAbstractButton::clicked, this, [this] { Step(-1); });
    connect(this, &QLineEdit::textChanged, this, &TSpinEdit::TextMayHaveChanged);
    LayoutButtons();
}

std::int32_t TSpinEdit::Value() const {
    return quillmere::IntegerValueOf(text().toLatin1().toStdString());
}

void TSpinEdit::SetValue(std::int32_t value) {
    setText(QString::number(value));
}

void TSpinEdit::Step(int delta) {
    const std::int64_t stepped = std::int64_t{Value()} + delta;
    if (stepped < std::numeric_limits<std::int32_t>::min() ||
        stepped > std::numeric_limits<std::int32_t>::max()) {
        return; // never wrap round to the other end of the range
    }
    SetValue(static_cast<std::int32_t>(stepped));
}

QAbstractButton* TSpinEdit::UpButton() const {
    return up_;
}
QAbstractButton* TSpinEdit::DownButton() const {
    return down_;
}

bool TSpinEdit::IsAccepted(QChar c) const {
    if (c == u'\r' || c == u'\n') {
        return false; // Enter is refused like any other character
    }
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
        return true; // Backspace, clipboard shortcuts and other control characters
    }
    // The widget's locale is the user's regional settings unless one is set on it.
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' ||
           locale().decimalPoint() == QString(c);
}

void TSpinEdit::SystemBeep() {
    QApplication::beep();
}

bool TSpinEdit::RefuseUnlessAccepted(QEvent* event, const QString& typed) {
    if (std::all_of(typed.begin(), typed.end(), [this](QChar c) { return IsAccepted(c); })) {
        return false;
    }
    beep_();
    event->accept();
    return true;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        Step(event->key() == Qt::Key_Up ? +1 : -1); // auto-repeated key-downs step too
        event->accept();
        return;
    }
    // Control-key combinations are control characters (Ctrl+V pastes), which pass.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (!RefuseUnlessAccepted(event, event->text())) {
        QLineEdit::keyPressEvent(event);
    }
}

void TSpinEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!RefuseUnlessAccepted(event, event->commitString())) {
        QLineEdit::inputMethodEvent(event);
    }
}

void TSpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    LayoutButtons();
}

void TSpinEdit::LayoutButtons() {
    // Inside the frame at the right end, the up button over the down button.
    const int frame = 2;
    const int inner = height() - 2 * frame;
    const int upHeight = (inner + 1) / 2;
    up_->setGeometry(width() - frame - kButtonWidth, frame, kButtonWidth, upHeight);
    down_->setGeometry(width() - frame - kButtonWidth, frame + upHeight, kButtonWidth,
                       inner - upHeight);
}

void TSpinEdit::TextMayHaveChanged(const QString& text) {
    if (text == lastText_) {
        return;
    }
    lastText_ = text;
    const std::int32_t value = Value();
    if (value != lastValue_) {
        lastValue_ = value;
        QAccessibleValueChangeEvent changed(this, value);
        QAccessible::updateAccessibility(&changed);
    }
    emit OnChange(this);
}
