#include "screenplacement.h"

#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QWidget>
#include <QWindow>

#if QUILLMERE_X11
#include "x11framing.h"

#include <chrono>
#endif

TScreenPlacement::TScreenPlacement(QWidget* window, QPoint designedPosition)
    : window_(window), designedPosition_(designedPosition) {}

void TScreenPlacement::OnShown(const QShowEvent& event) {
    // Sent once the native window exists and before it is mapped.
    if (state_ == State::NotYet && !event.spontaneous()) {
        Place();
    }
}

void TScreenPlacement::OnNativeEvent(const QByteArray& eventType, void* message) {
#if QUILLMERE_X11
    if (state_ == State::AwaitingFrame && eventType == "xcb_generic_event_t") {
        const auto* generic = static_cast<const xcb_generic_event_t*>(message);
        const auto window = static_cast<xcb_window_t>(window_->winId());
        const int type = generic->response_type & 0x7f;
        // Once mapped, the window stands in its frame; the frame extents
        // may come with the mapping or just after it.
        if (type == XCB_MAP_NOTIFY &&
            reinterpret_cast<const xcb_map_notify_event_t*>(generic)->window == window) {
            mapped_ = true;
            Place();
        } else if (type == XCB_PROPERTY_NOTIFY && mapped_ &&
                   reinterpret_cast<const xcb_property_notify_event_t*>(generic)->window ==
                       window) {
            Place();
        }
    }
#else
    static_cast<void>(eventType);
    static_cast<void>(message);
#endif
}

void TScreenPlacement::Place() {
#if QUILLMERE_X11
    // Only X11 lets a window place itself; on Wayland the compositor does.
    // The offscreen platform can offer the X11 interface without a
    // connection, so the platform is asked by name.
    auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    QScreen* screen = QGuiApplication::screenAt(designedPosition_);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!x11 || !x11->connection() || !screen || !window_->windowHandle()) {
        state_ = State::Done;
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto window = static_cast<xcb_window_t>(window_->winId());
    const xcb_window_t root = quillmere::x11::RootOf(connection, window);
    const std::optional<QRect> client = quillmere::x11::GeometryOnRoot(connection, window, root);
    const std::optional<QRect> rootArea = quillmere::x11::GeometryOnRoot(connection, root, root);
    if (!client.has_value() || !rootArea.has_value()) {
        state_ = State::Done;
        return;
    }
    const QRect clientRect = *client;
    const QRect rootRect = *rootArea;

    // Before the first mapping the frame is the one the window manager
    // announces, or none when no window manager runs; once mapped it is the
    // real one, and the window is checked where the window manager put it.
    const bool managed = quillmere::x11::WindowManagerRuns(connection, root);
    std::optional<QMargins> frame = quillmere::x11::FrameExtents(connection, window);
    QPoint frameAt;
    if (state_ == State::NotYet) {
        if (!frame && managed) {
            frame = quillmere::x11::RequestFrameExtents(connection, root, window,
                                                        std::chrono::milliseconds(200));
        }
        state_ = managed ? State::AwaitingFrame : State::Done;
    } else if (!frame) {
        return; // mapped, but the window manager has not told its frame yet
    } else {
        state_ = State::Done;
    }
    const QMargins margins = frame.value_or(QMargins());

    // Qt's logical coordinates are the device's scaled about the screen's
    // top-left, which both share; the device's are exact.
    const double scale = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    if (mapped_) {
        frameAt = clientRect.topLeft() - QPoint(margins.left(), margins.top());
    } else {
        frameAt = (designedPosition_ - origin) * scale + origin;
    }
    const QRect monitor(origin, QSize(qRound(screen->geometry().width() * scale),
                                      qRound(screen->geometry().height() * scale)));
    QRect area = monitor & rootRect;
    if (const std::optional<QRect> work = quillmere::x11::WorkArea(connection, root)) {
        area &= *work;
    }
    const QRect whole(frameAt, clientRect.size().grownBy(margins));
    const QPoint placed = quillmere::PlaceFrame(whole, area);
    if (area.isEmpty() || placed == frameAt) {
        return;
    }
    // Placed by the client area's position, which the window manager takes
    // as it is: the frame's extents are known here in device pixels, and
    // Qt's rounding of them to logical pixels would shift the frame.
    const QPoint inset(margins.left(), margins.top());
    const QRect clientRange(area.topLeft() + inset,
                            QPoint(qMax(area.left(), area.right() + 1 - whole.width()),
                                   qMax(area.top(), area.bottom() + 1 - whole.height())) +
                                inset);
    const QPoint target = placed + inset;
    const QPoint logical(quillmere::LogicalCoordinateWithin(target.x(), clientRange.left(),
                                                            clientRange.right(), scale, origin.x()),
                         quillmere::LogicalCoordinateWithin(target.y(), clientRange.top(),
                                                            clientRange.bottom(), scale,
                                                            origin.y()));
    window_->setGeometry(QRect(logical, window_->size()));
#else
    state_ = State::Done;
#endif
}
