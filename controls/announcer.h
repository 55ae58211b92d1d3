#pragma once

// Speaks a text to assistive technologies without moving the focus. The
// announcer is an object of its own, not a widget: what assistive
// technologies see of it is a notification (TAnnouncerAccessible) whose name
// is the text last spoken, and it shows itself anew each time it speaks.
//
// A burst of texts (a number typed digit by digit) is spoken once: each Say
// starts the delay again, and when it runs out the latest text is spoken,
// unless it is the text already spoken.

#include <QObject>
#include <QString>
#include <QTimer>

class TAnnouncer : public QObject {
    Q_OBJECT

public:
    // Longer than the pause between two keys of a quick typist (about
    // 200 ms), and than a step button's repeat (100 ms), so a burst ends in
    // one announcement; short enough that the answer follows the last key
    // without a felt wait.
    static constexpr int kDelayMs = 500;

    explicit TAnnouncer(QObject* parent = nullptr, int delayMs = kDelayMs);

    // The text to speak once the burst it belongs to is over.
    void Say(const QString& text);
    // Takes `text` as already spoken, without speaking it, and drops a text
    // still waiting: what the user finds in front of them needs no announcement.
    void SetSpoken(const QString& text);

    [[nodiscard]] QString Spoken() const { return spoken_; }
    [[nodiscard]] bool IsWaiting() const { return timer_.isActive(); }

signals:
    // After the notification has been shown with `text`.
    void OnSpoken(const QString& text);

private:
    void SpeakWaitingText();

    QTimer timer_;
    QString waiting_;
    QString spoken_;
};
