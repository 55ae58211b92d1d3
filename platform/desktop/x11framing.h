#pragma once

// What an X11 window manager tells about the frames it puts around windows,
// and the part of the screen it leaves to them, all in device pixels, read
// straight from the X server: Qt's own figures are rounded to logical
// pixels.

#include <QMargins>
#include <QRect>

#include <xcb/xcb.h>

#include <chrono>
#include <optional>

namespace quillmere::x11 {

// Whether a window manager that follows the freedesktop window-manager
// hints runs on the screen of root.
bool WindowManagerRuns(xcb_connection_t* connection, xcb_window_t root);

// The frame extents (_NET_FRAME_EXTENTS) of window, left, top, right and
// bottom, or nothing while the window manager has set none.
std::optional<QMargins> FrameExtents(xcb_connection_t* connection, xcb_window_t window);

// The frame extents that window, not yet mapped, will get, asked of the
// window manager (_NET_REQUEST_FRAME_EXTENTS) and awaited for at most
// timeout; nothing when it does not offer the request or does not answer.
std::optional<QMargins> RequestFrameExtents(xcb_connection_t* connection, xcb_window_t root,
                                            xcb_window_t window,
                                            std::chrono::milliseconds timeout);

// The work area of the current desktop (_NET_WORKAREA): the screen without
// panels and docks, or nothing when the window manager gives none.
std::optional<QRect> WorkArea(xcb_connection_t* connection, xcb_window_t root);

// Where window lies on root, its border excluded.
std::optional<QRect> GeometryOnRoot(xcb_connection_t* connection, xcb_window_t window,
                                    xcb_window_t root);

// The root window of window's screen, or XCB_WINDOW_NONE.
xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window);

// The atom of name, or XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name);

} // namespace quillmere::x11
