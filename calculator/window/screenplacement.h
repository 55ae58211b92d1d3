#pragma once

// Keeps a window's whole frame on the screen, on X11: the window is placed
// before it is first mapped, with the frame the window manager announces,
// and checked again once the window manager has framed it. It keeps its
// designed position wherever it fits there (windowplacement.h holds the
// rule). Elsewhere nothing is done: on Wayland the compositor places windows.

#include <QByteArray>
#include <QPoint>

class QShowEvent;
class QWidget;

class TScreenPlacement {
public:
    // `window` is the top-level window placed, which forwards its show and
    // native events here.
    TScreenPlacement(QWidget* window, QPoint designedPosition);

    void OnShown(const QShowEvent& event);
    void OnNativeEvent(const QByteArray& eventType, void* message);

private:
    enum class State { NotYet, AwaitingFrame, Done };
    void Place();

    QWidget* window_;
    QPoint designedPosition_;
    State state_ = State::NotYet;
    bool mapped_ = false;
};
