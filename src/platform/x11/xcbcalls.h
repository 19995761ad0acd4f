#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

// Small helpers over xcb for the X11 side, each connection the caller's own.
namespace xcbCalls {

// A reply that xcb allocated, freed with it.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> own(T *reply)
{
    return Reply<T>(reply, &std::free);
}

// A connection of the caller's own to `displayName` (DISPLAY's when empty), and its default
// screen's root window in `root` when it has no error. The connection is returned either way,
// since xcb makes one that reports its error; the caller disconnects it.
inline xcb_connection_t *connectToDisplay(const std::string &displayName, xcb_window_t &root)
{
    int screenNumber = 0;
    xcb_connection_t *connection
        = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection) != 0)
        return connection;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    root = screens.data->root;
    return connection;
}

inline xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    auto reply = own(xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

inline xcb_get_property_cookie_t request(
    xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, std::uint32_t length)
{
    return xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, length);
}

// A property's 32-bit values, empty when it is missing or of another format.
inline std::vector<std::uint32_t> values(
    xcb_connection_t *connection, xcb_get_property_cookie_t cookie)
{
    auto reply = own(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

inline bool contains(const std::vector<std::uint32_t> &list, std::uint32_t value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A client message about `window` to the window manager, as EWMH has them sent to the root.
inline void sendToRoot(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t type,
    xcb_window_t window, const std::array<std::uint32_t, 4> &data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(connection, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char *>(&event));
}

} // namespace xcbCalls
