// wmprobe compositing: exits 0 when a compositing manager runs on the X display, 1 when none does.
// wmprobe pixel X Y: prints the colour of the screen at X, Y as #RRGGBB.
// Both exit 2 when the display cannot be reached. The desktop tests use them to know whether a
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

} // namespace

int main(int argc, char **argv)
{
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (!((command == "compositing" && argc == 2) || (command == "pixel" && argc == 4))) {
        std::fputs("usage: wmprobe compositing | wmprobe pixel X Y\n", stderr);
        return 2;
    }
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection) != 0) {
        std::fputs("wmprobe: cannot open the display\n", stderr);
        return 2;
    }
    const int status = command == "compositing"
        ? compositing(connection, screen)
        : pixel(connection, screen, std::atoi(argv[2]), std::atoi(argv[3]));
    xcb_disconnect(connection);
    return status;
}
