/*
 * Reads window-manager state over XCB for placing and framing a window. Atom interns names,
 * Cardinals reads a property as 32-bit values, and Reply frees each reply; the EWMH readers build
 * on these and give nullopt, empty or XCB_ATOM_NONE when something is unset or fails.
 * RequestFrameExtents sends a client message and then polls FrameExtents, since the announcing
 * events go to Qt's queue. Each query waits for its reply in turn.
 */
#include "x11framing.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace quillmere::x11 {

namespace {

// XCB replies are malloc'd by the library, so they are released with free.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// The 32-bit values of a property of the given type, empty when it is unset.
std::vector<std::uint32_t> Cardinals(xcb_connection_t* connection, xcb_window_t window,
                                     xcb_atom_t property, xcb_atom_t type, std::uint32_t count) {
    // An atom the server does not know has no property to read.
    if (property == XCB_ATOM_NONE) {
        return {};
    }
    // Reads from offset 0 at most `count` 32-bit values, without deleting the property.
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, count), nullptr));
    // An unset property replies with type none; a type or format mismatch is treated the same way.
    if (!reply || reply->type != type || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, so dividing by 4 gives the count of 32-bit values.
    const int length = xcb_get_property_value_length(reply.get()) / 4;
    return {values, values + length};
}

bool Supports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t hint) {
    // Reads up to 1024 atoms; a hint listed after those reads as unsupported.
    const std::vector<std::uint32_t> supported = Cardinals(
        connection, root, Atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
    for (const std::uint32_t atom : supported) {
        if (atom == hint) {
            return true;
        }
    }
    return false;
}

} // namespace

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    // XCB_WINDOW_NONE when the geometry query fails.
    return geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
}

bool WindowManagerRuns(xcb_connection_t* connection, xcb_window_t root) {
    // Only checks that the root holds a window in the property, not that the window points back.
    return !Cardinals(connection, root, Atom(connection, "_NET_SUPPORTING_WM_CHECK"),
                      XCB_ATOM_WINDOW, 1)
                .empty();
}

std::optional<QMargins> FrameExtents(xcb_connection_t* connection, xcb_window_t window) {
    const std::vector<std::uint32_t> extents = Cardinals(
        connection, window, Atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    // Fewer than four values means unset or incomplete.
    if (extents.size() != 4) {
        return std::nullopt;
    }
    // Stored as left, right, top, bottom.
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

std::optional<QMargins> RequestFrameExtents(xcb_connection_t* connection, xcb_window_t root,
                                            xcb_window_t window,
                                            std::chrono::milliseconds timeout) {
    const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    // Without support no answer would come, so it returns at once instead of waiting out the
    // timeout.
    if (request == XCB_ATOM_NONE || !Supports(connection, root, request)) {
        return std::nullopt;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    // Sent to the root with the substructure masks, as EWMH client messages are addressed to the
    // window manager.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    // Flushed so the request is on its way before the first poll.
    xcb_flush(connection);
    // The answer is a property; the events that announce it go to Qt's
    // queue, so it is read until it is there.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (std::optional<QMargins> extents = FrameExtents(connection, window)) {
            return extents;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        // Pauses 2 ms between round trips; a zero timeout gives exactly one read.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::optional<QRect> WorkArea(xcb_connection_t* connection, xcb_window_t root) {
    const std::vector<std::uint32_t> desktop = Cardinals(
        connection, root, Atom(connection, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 1);
    // No current desktop property means desktop 0.
    const std::uint32_t index = desktop.empty() ? 0 : desktop[0];
    const std::vector<std::uint32_t> areas = Cardinals(
        connection, root, Atom(connection, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 4 * (index + 1));
    if (areas.size() < 4 * (std::size_t(index) + 1)) {
        return std::nullopt;
    }
    const std::uint32_t* area = &areas[4 * std::size_t(index)];
    return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
}

std::optional<QRect> GeometryOnRoot(xcb_connection_t* connection, xcb_window_t window,
                                    xcb_window_t root) {
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    // The window's origin (0, 0) in root coordinates; the size comes from the window's own
    // geometry.
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (!geometry || !origin) {
        return std::nullopt;
    }
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

} // namespace quillmere::x11
