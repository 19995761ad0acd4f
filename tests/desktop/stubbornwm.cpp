// stubbornwm: a window manager that maps every window where it asks to be, gives the newest one
// the focus, and obeys no request to restack a window: no restack message, no state change, no
// configure request's stacking. The desktop tests use it to see what Pemblet does when a window
// manager refuses every way of bringing the notes to the front.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>

namespace {

xcb_connection_t *connection = nullptr;
xcb_window_t root = XCB_NONE;
std::vector<xcb_window_t> managed;

xcb_atom_t atom(std::string_view name)
{
    auto *reply = xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return value;
}

void setWindows(xcb_window_t window, xcb_atom_t property, const std::vector<xcb_window_t> &list)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_WINDOW, 32,
        static_cast<uint32_t>(list.size()), list.data());
}

} // namespace

int main()
{
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        std::fputs("stubbornwm: cannot open the display\n", stderr);
        return 1;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    root = screen->root;
    const uint32_t rootMask
        = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (xcb_generic_error_t *error = xcb_request_check(connection,
            xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &rootMask))) {
        std::free(error);
        std::fputs("stubbornwm: another window manager runs\n", stderr);
        return 1;
    }

    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t clientList = atom("_NET_CLIENT_LIST");
    const xcb_atom_t stacking = atom("_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
    const xcb_window_t checkWindow = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, checkWindow, root, -1, -1, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    setWindows(checkWindow, check, {checkWindow});
    const std::string_view name = "Stubborn";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, checkWindow, atom("_NET_WM_NAME"),
        atom("UTF8_STRING"), 8, static_cast<uint32_t>(name.size()), name.data());
    // It claims the usual requests, so that the client has every reason to try them.
    const std::vector<xcb_atom_t> supported{atom("_NET_RESTACK_WINDOW"), atom("_NET_WM_STATE"),
        atom("_NET_WM_STATE_ABOVE"), atom("_NET_WM_USER_TIME"), active, clientList, stacking};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom("_NET_SUPPORTED"),
        XCB_ATOM_ATOM, 32, static_cast<uint32_t>(supported.size()), supported.data());
    setWindows(root, check, {checkWindow});
    xcb_flush(connection);

    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        switch (event->response_type & 0x7F) {
        case XCB_MAP_REQUEST: {
            const xcb_window_t window = reinterpret_cast<xcb_map_request_event_t *>(event)->window;
            xcb_map_window(connection, window);
            if (std::find(managed.begin(), managed.end(), window) == managed.end())
                managed.push_back(window);
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
            setWindows(root, active, {window});
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            // Size and place as asked; never the stacking.
            const auto *request = reinterpret_cast<xcb_configure_request_event_t *>(event);
            std::vector<uint32_t> values;
            uint16_t mask = 0;
            const std::pair<uint16_t, uint32_t> fields[] = {
                {XCB_CONFIG_WINDOW_X, static_cast<uint32_t>(request->x)},
                {XCB_CONFIG_WINDOW_Y, static_cast<uint32_t>(request->y)},
                {XCB_CONFIG_WINDOW_WIDTH, request->width},
                {XCB_CONFIG_WINDOW_HEIGHT, request->height},
            };
            for (const auto &[bit, value] : fields) {
                if ((request->value_mask & bit) != 0) {
                    mask |= bit;
                    values.push_back(value);
                }
            }
            if (mask != 0)
                xcb_configure_window(connection, request->window, mask, values.data());
            break;
        }
        case XCB_DESTROY_NOTIFY:
        case XCB_UNMAP_NOTIFY: {
            const xcb_window_t window = reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window;
            std::erase(managed, window);
            break;
        }
        default:
            break;
        }
        std::free(event);
        setWindows(root, clientList, managed);
        setWindows(root, stacking, managed);
        xcb_flush(connection);
    }
    return 0;
}
