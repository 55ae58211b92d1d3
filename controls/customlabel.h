#pragma once

// The label base of the program's own label controls: a caption painted in
// the shown font, with AutoSize, Alignment, Transparent, WordWrap and
// ShowAccelChar, a design-mode state, a click operation, and a loading state
// during which it never resizes itself.

#include <QColor>
#include <QLabel>
#include <QString>

class TCustomLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)

public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)

    // Starts with AutoSize and accelerator characters on, at 65 x 17 pixels.
    // Inside a TFormLoading scope the label starts in the loading state.
    explicit TCustomLabel(QWidget* parent = nullptr);
    ~TCustomLabel() override;

    [[nodiscard]] QString Caption() const { return caption_; }
    // Keeps the text up to its first zero character, repaints and, with
    // AutoSize on and outside loading, fits the box to the text.
    void SetCaption(const QString& caption);

    [[nodiscard]] bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    [[nodiscard]] TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    [[nodiscard]] bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    [[nodiscard]] bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wordWrap);
    [[nodiscard]] bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool showAccelChar);

    // The colour of the shown font; the font itself is QWidget::font().
    [[nodiscard]] QColor FontColor() const;
    void SetFontColor(const QColor& color);

    // On while a form designer edits the form; a label built inside a
    // TDesignTime scope starts in it. In design mode the label never resizes
    // itself.
    [[nodiscard]] bool IsDesignMode() const { return designMode_; }
    void SetDesignMode(bool designMode) { designMode_ = designMode; }

    [[nodiscard]] bool IsLoading() const { return loading_; }
    // Ends the loading state; called once the form description is applied.
    virtual void Loaded();

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

signals:
    void OnClick();

protected:
    // Raises OnClick. Overridden by labels that act on a click.
    virtual void Click();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] int TextFlags() const;
    void AdjustBounds();

    QString caption_;
    bool autoSize_ = true;
    TAlignment alignment_ = taLeftJustify;
    bool transparent_ = false;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
    bool designMode_ = false;
    bool loading_ = false;
    bool pressed_ = false;
};
