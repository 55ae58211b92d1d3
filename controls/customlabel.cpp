#include "customlabel.h"

#include "designtime.h"
#include "formloading.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace {

// The caption as read aloud, as it is painted: accelerator markers dropped,
// "&&" as "&", and a marker at the end, which marks nothing, dropped too.
QString WithoutAccelMarkers(const QString& caption) {
    QString result;
    result.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            ++i; // the marker goes; the character after it, even a second "&", stays
            if (i == caption.size()) {
                break;
            }
        }
        result.append(caption[i]);
    }
    return result;
}

} // namespace

TCustomLabel::TCustomLabel(QWidget* parent) : QLabel(parent), designMode_(TDesignTime::Active()) {
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
    resize(65, 17);
    if (TFormLoading* loading = TFormLoading::Current()) {
        loading_ = true;
        loading->Register(this);
    }
}

TCustomLabel::~TCustomLabel() = default;

void TCustomLabel::SetCaption(const QString& caption) {
    const qsizetype zero = caption.indexOf(QChar(u'\0'));
    caption_ = zero < 0 ? caption : caption.left(zero);
    // QLabel's own text is what assistive technologies read; painting is ours.
    setText(showAccelChar_ ? WithoutAccelMarkers(caption_) : caption_);
    AdjustBounds();
    update();
}

void TCustomLabel::SetAutoSize(bool autoSize) {
    if (autoSize_ != autoSize) {
        autoSize_ = autoSize;
        AdjustBounds();
    }
}

void TCustomLabel::SetAlignment(TAlignment alignment) {
    if (alignment_ != alignment) {
        alignment_ = alignment;
        update();
    }
}

void TCustomLabel::SetTransparent(bool transparent) {
    transparent_ = transparent;
    setAutoFillBackground(!transparent);
    update();
}

void TCustomLabel::SetWordWrap(bool wordWrap) {
    if (wordWrap_ != wordWrap) {
        wordWrap_ = wordWrap;
        AdjustBounds();
        update();
    }
}

void TCustomLabel::SetShowAccelChar(bool showAccelChar) {
    if (showAccelChar_ != showAccelChar) {
        showAccelChar_ = showAccelChar;
        setText(showAccelChar_ ? WithoutAccelMarkers(caption_) : caption_);
        AdjustBounds();
        update();
    }
}

QColor TCustomLabel::FontColor() const {
    return palette().color(QPalette::WindowText);
}

void TCustomLabel::SetFontColor(const QColor& color) {
    QPalette shown = palette();
    shown.setColor(QPalette::WindowText, color);
    setPalette(shown);
}

void TCustomLabel::Loaded() {
    loading_ = false;
    AdjustBounds();
}

int TCustomLabel::TextFlags() const {
    int flags = Qt::AlignTop;
    switch (alignment_) {
    case taLeftJustify:
        flags |= Qt::AlignLeft;
        break;
    case taRightJustify:
        flags |= Qt::AlignRight;
        break;
    case taCenter:
        flags |= Qt::AlignHCenter;
        break;
    }
    flags |= wordWrap_ ? Qt::TextWordWrap : Qt::TextSingleLine;
    flags |= showAccelChar_ ? Qt::TextShowMnemonic : 0;
    return flags;
}

QSize TCustomLabel::sizeHint() const {
    // An empty caption measures as one blank, so an empty label keeps a line's height.
    const QString measured = caption_.isEmpty() ? QStringLiteral(" ") : caption_;
    // Measured in fractions and rounded up: at a fractional scale factor the
    // text's advance falls between logical pixels, and rounding to the
    // nearest would cut off part of the last character.
    const QFontMetricsF metrics(font(), this);
    const qreal wrapWidth = wordWrap_ ? width() : QWIDGETSIZE_MAX;
    const QSizeF size =
        metrics.boundingRect(QRectF(0, 0, wrapWidth, QWIDGETSIZE_MAX), TextFlags(), measured)
            .size();
    return {qCeil(size.width()), qCeil(size.height())};
}

void TCustomLabel::AdjustBounds() {
    // While a designer edits the form, the box is the form's: opening a form
    // must not change the geometry it stores.
    if (!autoSize_ || loading_ || designMode_) {
        return;
    }
    const QSize fitted = sizeHint();
    QRect bounds = geometry();
    if (alignment_ == taRightJustify) {
        bounds.setLeft(bounds.right() + 1 - fitted.width()); // the right edge stays
    }
    bounds.setSize(fitted);
    setGeometry(bounds);
}

void TCustomLabel::Click() {
    emit OnClick();
}

void TCustomLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), TextFlags(), caption_);
}

void TCustomLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void TCustomLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) {
        Click();
    }
}

void TCustomLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        AdjustBounds();
    }
}
