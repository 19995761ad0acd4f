// stubbornwm: a window manager that maps every window where it asks to be, gives the newest one
// the focus, and obeys no request to restack a window: no restack message, no state change, no
// configure request's stacking. The desktop tests use it to see what Pemblet does when a window
// manager refuses every way of bringing the notes to the front.
// stubbornwm --late MS: the same, but it obeys the pager's restack message (_NET_RESTACK_WINDOW)
// and answers _NET_REQUEST_FRAME_EXTENTS, and handles every event MS milliseconds after it came,
// as a window manager starved of the processor on a busy machine does.
// stubbornwm --flags: the same as without an option, but, as mutter does, it flags a window that
// is not the active one "demands attention" (_NET_WM_STATE_DEMANDS_ATTENTION) at each request to
// restack or activate it that it refuses, and takes that state off at the client's request.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include <poll.h>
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

int main(int argc, char **argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (!(argc == 1 || (argc == 3 && mode == "--late") || (argc == 2 && mode == "--flags"))) {
        std::fputs("usage: stubbornwm [--late MS | --flags]\n", stderr);
        return 2;
    }
    const bool late = mode == "--late";
    const bool flags = mode == "--flags";
    const std::chrono::milliseconds lag(late ? std::atoi(argv[2]) : 0);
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
    const xcb_atom_t restack = atom("_NET_RESTACK_WINDOW");
    const xcb_atom_t requestExtents = atom("_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom("_NET_FRAME_EXTENTS");
    const xcb_atom_t state = atom("_NET_WM_STATE");
    const xcb_atom_t above = atom("_NET_WM_STATE_ABOVE");
    const xcb_atom_t demandsAttention = atom("_NET_WM_STATE_DEMANDS_ATTENTION");
    xcb_window_t activeWindow = XCB_NONE;
    // The flag of each window, as its _NET_WM_STATE shows it.
    const auto flag = [&](xcb_window_t window, bool on) {
        if (std::find(managed.begin(), managed.end(), window) == managed.end())
            return;
        const std::vector<xcb_atom_t> states
            = on ? std::vector{demandsAttention} : std::vector<xcb_atom_t>();
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
            static_cast<uint32_t>(states.size()), states.data());
    };
    // A request to put a window in front that is refused: the window is flagged instead.
    const auto refused = [&](xcb_window_t window) {
        if (flags && window != activeWindow)
            flag(window, true);
    };
    const xcb_window_t checkWindow = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, checkWindow, root, -1, -1, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    setWindows(checkWindow, check, {checkWindow});
    const std::string_view name = late ? "Late" : flags ? "Flagging" : "Stubborn";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, checkWindow, atom("_NET_WM_NAME"),
        atom("UTF8_STRING"), 8, static_cast<uint32_t>(name.size()), name.data());
    // It claims the usual requests, so that the client has every reason to try them.
    std::vector<xcb_atom_t> supported{
        restack, state, above, atom("_NET_WM_USER_TIME"), active, clientList, stacking};
    if (flags)
        supported.push_back(demandsAttention);
    if (late) {
        supported.push_back(requestExtents);
        supported.push_back(extents);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom("_NET_SUPPORTED"),
        XCB_ATOM_ATOM, 32, static_cast<uint32_t>(supported.size()), supported.data());
    setWindows(root, check, {checkWindow});
    xcb_flush(connection);

    // Each event with the moment it was read; it is handled `lag` after that.
    using Clock = std::chrono::steady_clock;
    std::deque<std::pair<Clock::time_point, xcb_generic_event_t *>> queue;
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
            queue.emplace_back(Clock::now(), event);
        if (xcb_connection_has_error(connection) != 0)
            break;
        int wait = -1;
        if (!queue.empty()) {
            const auto due = queue.front().first + lag;
            const auto left
                = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
            wait = static_cast<int>(std::max<std::int64_t>(0, left));
        }
        if (queue.empty() || wait > 0) {
            pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
            poll(&readable, 1, wait);
            continue;
        }
        xcb_generic_event_t *event = queue.front().second;
        queue.pop_front();
        switch (event->response_type & 0x7F) {
        case XCB_MAP_REQUEST: {
            const xcb_window_t window = reinterpret_cast<xcb_map_request_event_t *>(event)->window;
            xcb_map_window(connection, window);
            if (std::find(managed.begin(), managed.end(), window) == managed.end())
                managed.push_back(window);
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
            setWindows(root, active, {window});
            activeWindow = window;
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
            if ((request->value_mask & XCB_CONFIG_WINDOW_STACK_MODE) != 0)
                refused(request->window);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            if (flags && (message->type == restack || message->type == active)) {
                refused(message->window);
            } else if (flags && message->type == state) {
                // Remove 0, add 1, toggle 2; "above" is refused, the flag taken off or put on.
                const uint32_t action = message->data.data32[0];
                for (const uint32_t asked : {message->data.data32[1], message->data.data32[2]}) {
                    if (asked == demandsAttention && action != 2)
                        flag(message->window, action == 1);
                    else if (asked == above && action != 0)
                        refused(message->window);
                }
            }
            if (!late)
                break;
            if (message->type == restack && message->data.data32[1] != XCB_NONE) {
                // Above or below the sibling, as the pager asks.
                const uint32_t values[]
                    = {message->data.data32[1], message->data.data32[2] & 0xFFU};
                xcb_configure_window(connection, message->window,
                    XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
            } else if (message->type == requestExtents) {
                const uint32_t none[4] = {0, 0, 0, 0};
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, message->window, extents,
                    XCB_ATOM_CARDINAL, 32, 4, none);
            }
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
