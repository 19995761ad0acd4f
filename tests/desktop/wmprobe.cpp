// wmprobe compositing: exits 0 when a compositing manager runs on the X display, 1 when none does.
// wmprobe pixel X Y: prints the colour of the screen at X, Y as #RRGGBB.
// wmprobe panel HEIGHT: shows a panel HEIGHT pixels high along the bottom of the screen, a dock
// window that reserves its strip (_NET_WM_STRUT_PARTIAL), until it is killed.
// wmprobe state WINDOW add|remove NAME: asks the window manager to set or clear the window's
// _NET_WM_STATE_NAME (ABOVE, FULLSCREEN), as a pager or a window's menu does, and returns once the
// X server has handed the request on.
// All exit 2 when the display cannot be reached. The desktop tests use them to know whether a
// fade can show, and to read the screen often enough to see one: a whole-screen grab per pixel,
// as `import` makes, is too slow for that on a busy machine.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <xcb/xcb.h>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> own(T *reply)
{
    return Reply<T>(reply, &std::free);
}

int compositing(xcb_connection_t *connection, int screen)
{
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    auto atom = own(xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
    if (!atom)
        return 2;
    auto owner = own(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE ? 0 : 1;
}

int pixel(xcb_connection_t *connection, int screenNumber, int x, int y)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t *screen = screens.data;
    if (screen->root_depth != 24 && screen->root_depth != 32) {
        std::fputs("wmprobe: the screen's depth is not 24 or 32 bits\n", stderr);
        return 2;
    }
    auto image = own(xcb_get_image_reply(connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(x),
            static_cast<int16_t>(y), 1, 1, ~0U),
        nullptr));
    if (!image || xcb_get_image_data_length(image.get()) < 4) {
        std::fputs("wmprobe: cannot read the screen there\n", stderr);
        return 2;
    }
    // A 24-bit TrueColor pixel in 32 bits, blue in the lowest byte on this little-endian server.
    const uint8_t *data = xcb_get_image_data(image.get());
    std::printf("#%02X%02X%02X\n", data[2], data[1], data[0]);
    return 0;
}

xcb_atom_t atom(xcb_connection_t *connection, std::string_view name)
{
    auto reply = own(xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

int panel(xcb_connection_t *connection, int screenNumber, int height)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t *screen = screens.data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t colour = 0x404850;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0,
        static_cast<int16_t>(screen->height_in_pixels - height), screen->width_in_pixels,
        static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXEL, &colour);
    const xcb_atom_t dock = atom(connection, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
        atom(connection, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
    // left, right, top, bottom, then the start and end of each strip along its edge.
    const uint32_t strut[12] = {0, 0, 0, static_cast<uint32_t>(height), 0, 0, 0, 0, 0, 0, 0,
        static_cast<uint32_t>(screen->width_in_pixels - 1)};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
        atom(connection, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, strut);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window,
        atom(connection, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection))
        std::free(event);
    return 0;
}

int state(xcb_connection_t *connection, int screenNumber, xcb_window_t window, bool add,
    std::string_view name)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(connection, "_NET_WM_STATE");
    event.data.data32[0] = add ? 1 : 0;
    event.data.data32[1] = atom(connection, "_NET_WM_STATE_" + std::string(name));
    event.data.data32[3] = 2; // from a pager: the user asked for it
    xcb_send_event(connection, 0, screens.data->root,
        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char *>(&event));
    // A round trip before the connection closes: the X server drops the requests it has not read
    // yet when it sees a connection hang up, and on a busy machine it seldom reads a request sent
    // just before the close in time. Once the answer is here, the message went to the window
    // manager.
    own(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (!((command == "compositing" && argc == 2) || (command == "pixel" && argc == 4)
            || (command == "panel" && argc == 3)
            || (command == "state" && argc == 5
                && (std::string_view(argv[3]) == "add"
                    || std::string_view(argv[3]) == "remove")))) {
        std::fputs(
            "usage: wmprobe compositing | wmprobe pixel X Y | wmprobe panel HEIGHT | wmprobe "
            "state WINDOW add|remove NAME\n",
            stderr);
        return 2;
    }
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection) != 0) {
        std::fputs("wmprobe: cannot open the display\n", stderr);
        return 2;
    }
    int status = 2;
    if (command == "compositing")
        status = compositing(connection, screen);
    else if (command == "pixel")
        status = pixel(connection, screen, std::atoi(argv[2]), std::atoi(argv[3]));
    else if (command == "panel")
        status = panel(connection, screen, std::atoi(argv[2]));
    else
        status = state(connection, screen,
            static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)),
            std::string_view(argv[3]) == "add", argv[4]);
    xcb_disconnect(connection);
    return status;
}
