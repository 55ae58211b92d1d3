#pragma once

// The numeric spin box: a one-line text box with an up and a down button at
// its right end. The text is what is stored; the value is read from it on
// every read (text that is no whole number reads as 0) and is never clamped.

#include <QLineEdit>

#include <cstdint>
#include <functional>

class QAbstractButton;
class TSpinButton;

class TSpinEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int Value READ Value WRITE SetValue)

public:
    // What a refused keystroke sounds; SystemBeep unless a caller hands in another.
    using Beeper = std::function<void()>;
    static void SystemBeep();

    explicit TSpinEdit(QWidget* parent = nullptr, Beeper beep = &SystemBeep);

    [[nodiscard]] std::int32_t Value() const;
    // Writes the decimal text; raises OnChange only if the text differs.
    void SetValue(std::int32_t value);

    // Value plus `delta`, written back as decimal text. A step that would
    // leave the signed 32-bit range leaves the text as it is.
    void Step(int delta);

    [[nodiscard]] QAbstractButton* UpButton() const;
    [[nodiscard]] QAbstractButton* DownButton() const;

signals:
    // Raised each time the text actually changes, by the user or the program.
    void OnChange(QObject* sender);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] bool IsAccepted(QChar c) const;
    // Refuses `event` with a beep, leaving the text as it is, unless every
    // character of `typed` is accepted; says whether it refused.
    bool RefuseUnlessAccepted(QEvent* event, const QString& typed);
    void LayoutButtons();
    void TextMayHaveChanged(const QString& text);

    TSpinButton* up_;
    TSpinButton* down_;
    Beeper beep_;
    // QLineEdit signals textChanged also when an edit leaves the text as it
    // was (a selection typed over with itself); OnChange needs a real change.
    QString lastText_;
    std::int32_t lastValue_ = 0; // what assistive technologies were last told
};
