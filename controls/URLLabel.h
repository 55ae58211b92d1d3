#pragma once

// TURLLabel: a label that shows a web address and, while it acts as a link,
// opens the address in the user's browser when clicked.

#include "customlabel.h"
#include "shellservices.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>

class TURLLabel : public TCustomLabel {
    Q_OBJECT
    // In this order, so that a form description can state the fonts, then
    // the address, and last the kind, which shows the loaded fonts.
    Q_PROPERTY(QFont LinkFont READ LinkFont WRITE SetLinkFont)
    Q_PROPERTY(QColor LinkFontColor READ LinkFontColor WRITE SetLinkFontColor)
    Q_PROPERTY(QFont PassiveFont READ PassiveFont WRITE SetPassiveFont)
    Q_PROPERTY(QColor PassiveFontColor READ PassiveFontColor WRITE SetPassiveFontColor)
    Q_PROPERTY(QString URL READ URL WRITE SetURL)
    Q_PROPERTY(TURLLabelType LabelType READ LabelType WRITE SetLabelType)

public:
    // Auto acts as a link exactly when a browser was found at construction.
    enum TURLLabelType : std::uint8_t { Auto, Passive, Link };
    Q_ENUM(TURLLabelType)

    // The address a new label shows until one is set.
    static constexpr const char* kPlaceholderURL = "www.example.com";

    // Asks `services` once whether a browser is registered, then starts in
    // kind Auto at the placeholder address. `services` must outlive the label.
    explicit TURLLabel(QWidget* parent = nullptr, quillmere::platform::ShellServices& services =
                                                      quillmere::platform::SystemShellServices());
    ~TURLLabel() override;

    // The font writers only store: a changed font is shown once LabelType is
    // next written.
    [[nodiscard]] QFont LinkFont() const { return linkFont_.font; }
    void SetLinkFont(const QFont& font) { linkFont_.font = font; }
    [[nodiscard]] QColor LinkFontColor() const { return linkFont_.color; }
    void SetLinkFontColor(const QColor& color) { linkFont_.color = color; }
    [[nodiscard]] QFont PassiveFont() const { return passiveFont_.font; }
    void SetPassiveFont(const QFont& font) { passiveFont_.font = font; }
    [[nodiscard]] QColor PassiveFontColor() const { return passiveFont_.color; }
    void SetPassiveFontColor(const QColor& color) { passiveFont_.color = color; }

    // The address is also the caption, "&" included; font and cursor stay.
    [[nodiscard]] QString URL() const { return url_; }
    void SetURL(const QString& url);

    // Stores the kind and shows its look, also when the kind is unchanged.
    [[nodiscard]] TURLLabelType LabelType() const { return labelType_; }
    void SetLabelType(TURLLabelType labelType);

    // Whether an open command was registered for both ".html" and ".htm"
    // when the label was built; never looked up again.
    [[nodiscard]] bool BrowserFound() const { return browserFound_; }

signals:
    // The second press of a double click: raised instead of a second click,
    // so one double click raises OnClick once and opens the address once.
    void OnDblClick();

protected:
    // Raises OnClick, then opens the address if the label is live by then.
    void Click() override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class TURLLabelAccessible; // its press action is a click

    // The caption is always the address, shown with every "&" as itself.
    using TCustomLabel::SetCaption;
    using TCustomLabel::SetShowAccelChar;

    // A font and its colour, as the look of one kind of label.
    struct TFont {
        QFont font;
        QColor color;
    };

    [[nodiscard]] bool IsLive() const;
    void CheckBrowser();
    void ApplyLabelType();

    quillmere::platform::ShellServices& services_;
    TFont linkFont_;
    TFont passiveFont_;
    QString url_;
    TURLLabelType labelType_ = Auto;
    bool browserFound_ = false;
};

using TURLLabelType = TURLLabel::TURLLabelType;
