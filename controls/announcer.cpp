#include "announcer.h"

#include "announceraccessible.h"

#include <QAccessible>

TAnnouncer::TAnnouncer(QObject* parent, int delayMs) : QObject(parent) {
    TAnnouncerAccessible::Install();
    timer_.setSingleShot(true);
    timer_.setInterval(delayMs);
    connect(&timer_, &QTimer::timeout, this, &TAnnouncer::SpeakWaitingText);
}

void TAnnouncer::Say(const QString& text) {
    waiting_ = text;
    timer_.start(); // again from the start: the burst goes on
}

void TAnnouncer::SetSpoken(const QString& text) {
    timer_.stop();
    waiting_ = spoken_ = text;
}

void TAnnouncer::SpeakWaitingText() {
    if (waiting_ == spoken_) {
        return; // the burst ended where it began
    }
    spoken_ = waiting_;
    // Screen readers speak a notification that shows itself; a name change
    // of an object out of focus they pass over.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    emit OnSpoken(spoken_);
}
