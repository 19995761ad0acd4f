// wmprobe compositing: exits 0 when a compositing manager runs on the X display, 1 when none does,
// 2 when the display cannot be reached. The desktop tests use it to know whether a fade can show.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <xcb/xcb.h>

int main(int argc, char **argv)
{
    if (argc != 2 || std::string_view(argv[1]) != "compositing") {
        std::fputs("usage: wmprobe compositing\n", stderr);
        return 2;
    }
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection) != 0) {
        std::fputs("wmprobe: cannot open the display\n", stderr);
        return 2;
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    auto *atom = xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    xcb_get_selection_owner_reply_t *owner = nullptr;
    if (atom)
        owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool composited = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    xcb_disconnect(connection);
    return composited ? 0 : 1;
}
