#include "URLLabel.h"

#include "urllabelaccessible.h"

#include <QMouseEvent>
#include <QPointer>

TURLLabel::TURLLabel(QWidget* parent, quillmere::platform::ShellServices& services)
    : TCustomLabel(parent), services_(services) {
    TURLLabelAccessible::Install();
    CheckBrowser();
    linkFont_.font = font();
    linkFont_.font.setUnderline(true);
    linkFont_.color = QColor(0, 0, 255);
    passiveFont_.font = font();
    passiveFont_.color = FontColor();
    SetURL(QString::fromLatin1(kPlaceholderURL));
    ApplyLabelType();
    SetShowAccelChar(false);
}

TURLLabel::~TURLLabel() = default;

void TURLLabel::SetURL(const QString& url) {
    url_ = url;
    SetCaption(url_);
}

void TURLLabel::SetLabelType(TURLLabelType labelType) {
    labelType_ = labelType;
    ApplyLabelType();
}

bool TURLLabel::IsLive() const {
    return labelType_ == Link || (labelType_ == Auto && browserFound_);
}

void TURLLabel::CheckBrowser() {
    // ".htm" is asked only once ".html" has an answer.
    browserFound_ = !services_.OpenCommandForExtension(".html").empty() &&
                    !services_.OpenCommandForExtension(".htm").empty();
}

void TURLLabel::ApplyLabelType() {
    const TFont& shown = IsLive() ? linkFont_ : passiveFont_;
    setFont(shown.font);
    SetFontColor(shown.color);
    if (IsDesignMode()) {
        return; // the designer's cursor stays
    }
    if (IsLive()) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

void TURLLabel::Click() {
    const QPointer<TURLLabel> self(this);
    TCustomLabel::Click();
    // A handler may have changed the address or the kind, or deleted the label.
    if (!self || !IsLive()) {
        return;
    }
    // The address up to its first zero character, as the caption shows it.
    const qsizetype zero = url_.indexOf(QChar(u'\0'));
    services_.OpenAddress((zero < 0 ? url_ : url_.left(zero)).toStdString());
}

void TURLLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    // Not a press: the release that follows is no click.
    event->accept();
    if (event->button() == Qt::LeftButton) {
        emit OnDblClick();
    }
}
