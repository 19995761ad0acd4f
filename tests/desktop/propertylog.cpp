// propertylog [--pixel X Y [--screen DISPLAY]] WINDOW...: writes one line for each change of a
// property that the desktop tests judge, as the X server reports it (PropertyNotify) with the
// server's time in milliseconds, until it is killed:
//   TIME WINDOW opacity VALUE [PIXEL]   _NET_WM_WINDOW_OPACITY of a WINDOW, 0 to 1 (1: removed);
//                                      with --pixel, the screen's colour at X, Y at that moment,
//                                      read from DISPLAY's screen with --screen (the X server a
//                                      nested Wayland session shows on)
//   TIME WINDOW state NAME,NAME...      _NET_WM_STATE of a WINDOW, the names without the prefix
//   TIME ROOT stacking ID ID...         the root's _NET_CLIENT_LIST_STACKING, bottom to top
//   TIME ROOT active ID                 the root's _NET_ACTIVE_WINDOW
//   TIME ROOT order WINDOW...           the WINDOWs the server shows, bottom to top, as the server
//                                      stacks their frames, each time that order changes; the
//                                      time is taken just after, so the change came no later
// Windows are in decimal. The value is read at once; when the property changed again before the
// answer came, that answer belongs to a later change and the value is written as "?". It prints
// "ready" once it listens, and exits 2 when the display cannot be reached.
//
// Events carry the time at which the server made the change, so a test reads how a fade or a rise
// went on even when this process, the program or the window manager is slowed down by a busy
// machine; sampling the screen or the properties instead catches only what a poll happens to see.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <xcb/xcb.h>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> own(T *reply)
{
    return Reply<T>(reply, &std::free);
}

xcb_connection_t *connection = nullptr;
xcb_window_t root = XCB_NONE;
// Where the screen's pixels are read: this connection, or the --screen display's.
xcb_connection_t *screenConnection = nullptr;
xcb_window_t screenRoot = XCB_NONE;
std::deque<Reply<xcb_generic_event_t>> pending;
// An unmapped window of this client's own, whose property changes tell the server's time.
xcb_window_t clockWindow = XCB_NONE;
xcb_atom_t clockAtom = XCB_NONE;

xcb_atom_t atom(std::string_view name)
{
    auto reply = own(xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

std::string atomName(xcb_atom_t value)
{
    auto reply
        = own(xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, value), nullptr));
    if (!reply)
        return std::to_string(value);
    return {xcb_get_atom_name_name(reply.get()),
        static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get()))};
}

// Moves every event already read from the connection into `pending`, in order.
void takeQueued()
{
    while (xcb_generic_event_t *event = xcb_poll_for_queued_event(connection))
        pending.push_back(own(event));
}

bool changedAgain(xcb_window_t window, xcb_atom_t property)
{
    for (const auto &event : pending) {
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        if (change->window == window && change->atom == property)
            return true;
    }
    return false;
}

// The property's 32-bit values now; empty when it is gone; nothing when it changed again since.
std::optional<std::vector<std::uint32_t>> valuesNow(xcb_window_t window, xcb_atom_t property)
{
    auto reply = own(xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr));
    takeQueued();
    if (changedAgain(window, property))
        return std::nullopt;
    if (!reply || reply->format != 32)
        return std::vector<std::uint32_t>{};
    const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

// The server's time now: appending nothing to a property still reports the change, with the time.
xcb_timestamp_t serverTime()
{
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, clockWindow, clockAtom, XCB_ATOM_CARDINAL,
        32, 0, nullptr);
    xcb_flush(connection);
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && change->window == clockWindow) {
            const xcb_timestamp_t time = change->time;
            std::free(event);
            return time;
        }
        pending.push_back(own(event));
    }
    return 0;
}

// The child of the root that holds `window`: its frame, or the window itself.
xcb_window_t frameOf(xcb_window_t window)
{
    for (int level = 0; level < 8; ++level) {
        auto tree
            = own(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree || tree->parent == root || tree->parent == XCB_NONE)
            return window;
        window = tree->parent;
    }
    return window;
}

// Those of `windows` that are viewable, bottom to top as the server stacks their frames.
std::vector<xcb_window_t> serverOrder(const std::vector<xcb_window_t> &windows)
{
    auto tree = own(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    takeQueued();
    std::vector<xcb_window_t> order;
    if (!tree)
        return order;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<std::pair<int, xcb_window_t>> placed;
    for (const xcb_window_t window : windows) {
        auto attributes = own(xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const xcb_window_t frame = frameOf(window);
        for (int i = 0; i < count; ++i) {
            if (children[i] == frame)
                placed.emplace_back(i, window);
        }
    }
    takeQueued();
    std::sort(placed.begin(), placed.end());
    for (const auto &[place, window] : placed)
        order.push_back(window);
    return order;
}

// "ABOVE" for _NET_WM_STATE_ABOVE.
std::string stateName(xcb_atom_t value)
{
    constexpr std::string_view prefix = "_NET_WM_STATE_";
    std::string name = atomName(value);
    return name.starts_with(prefix) ? name.substr(prefix.size()) : name;
}

std::string pixelAt(int x, int y)
{
    auto image = own(xcb_get_image_reply(screenConnection,
        xcb_get_image(screenConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, screenRoot,
            static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1, ~0U),
        nullptr));
    takeQueued();
    if (!image || xcb_get_image_data_length(image.get()) < 4)
        return "?";
    const uint8_t *data = xcb_get_image_data(image.get());
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", data[2], data[1], data[0]);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::optional<std::pair<int, int>> pixel;
    std::string screenDisplay;
    if (args.size() >= 3 && args.front() == "--pixel") {
        pixel = {std::atoi(argv[2]), std::atoi(argv[3])};
        args.erase(args.begin(), args.begin() + 3);
        if (args.size() >= 2 && args.front() == "--screen") {
            screenDisplay = args[1];
            args.erase(args.begin(), args.begin() + 2);
        }
    }
    if (args.empty()) {
        std::fputs("usage: propertylog [--pixel X Y [--screen DISPLAY]] WINDOW...\n", stderr);
        return 2;
    }
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        std::fputs("propertylog: cannot open the display\n", stderr);
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    root = screens.data->root;
    screenConnection = connection;
    screenRoot = root;
    if (!screenDisplay.empty()) {
        int number = 0;
        screenConnection = xcb_connect(screenDisplay.c_str(), &number);
        if (xcb_connection_has_error(screenConnection) != 0) {
            std::fputs("propertylog: cannot open the screen's display\n", stderr);
            return 2;
        }
        xcb_screen_iterator_t shown = xcb_setup_roots_iterator(xcb_get_setup(screenConnection));
        for (int i = 0; i < number && shown.rem > 0; ++i)
            xcb_screen_next(&shown);
        screenRoot = shown.data->root;
    }
    const xcb_atom_t opacity = atom("_NET_WM_WINDOW_OPACITY");
    const xcb_atom_t state = atom("_NET_WM_STATE");
    const xcb_atom_t stacking = atom("_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");

    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    const std::uint32_t rootMask = mask | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &rootMask);
    std::vector<xcb_window_t> windows;
    for (const std::string_view arg : args) {
        windows.push_back(static_cast<xcb_window_t>(std::strtoul(arg.data(), nullptr, 0)));
        xcb_change_window_attributes(connection, windows.back(), XCB_CW_EVENT_MASK, &mask);
    }
    clockWindow = xcb_generate_id(connection);
    clockAtom = atom("_PROPERTYLOG_CLOCK");
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, clockWindow, root, -1, -1, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    std::vector<xcb_window_t> lastOrder = serverOrder(windows);
    // A round trip: once it is answered, every change from now on is reported.
    own(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::puts("ready");
    std::string first = "order";
    for (const xcb_window_t shown : lastOrder)
        first += " " + std::to_string(shown);
    std::printf("%u %u %s\n", serverTime(), root, first.c_str());
    std::fflush(stdout);

    std::unordered_map<xcb_atom_t, std::string> stateNames;
    for (;;) {
        takeQueued();
        if (pending.empty()) {
            xcb_generic_event_t *event = xcb_wait_for_event(connection);
            if (!event)
                return xcb_connection_has_error(connection) != 0 ? 2 : 0;
            pending.push_back(own(event));
        }
        const Reply<xcb_generic_event_t> event = std::move(pending.front());
        pending.pop_front();
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == XCB_CONFIGURE_NOTIFY || type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY) {
            std::vector<xcb_window_t> order = serverOrder(windows);
            if (order == lastOrder)
                continue;
            lastOrder = std::move(order);
            std::string line = "order";
            for (const xcb_window_t window : lastOrder)
                line += " " + std::to_string(window);
            std::printf("%u %u %s\n", serverTime(), root, line.c_str());
            std::fflush(stdout);
            continue;
        }
        if (type != XCB_PROPERTY_NOTIFY)
            continue;
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
        const bool onRoot = change->window == root;
        std::string line;
        if (!onRoot && change->atom == opacity) {
            const auto value = valuesNow(change->window, opacity);
            char text[16] = "?";
            if (value)
                std::snprintf(text, sizeof text, "%.6f",
                    value->empty() ? 1.0 : double(value->front()) / 4294967295.0);
            line = std::string("opacity ") + text;
            if (pixel)
                line += " " + pixelAt(pixel->first, pixel->second);
        } else if (!onRoot && change->atom == state) {
            const auto value = valuesNow(change->window, state);
            line = "state ";
            if (!value) {
                line += "?";
            } else {
                for (const std::uint32_t name : *value) {
                    auto [known, added] = stateNames.try_emplace(name);
                    if (added)
                        known->second = stateName(name);
                    line += known->second + ",";
                }
                if (!value->empty())
                    line.pop_back();
            }
        } else if (onRoot && (change->atom == stacking || change->atom == active)) {
            const auto value = valuesNow(root, change->atom);
            line = change->atom == stacking ? "stacking" : "active";
            if (!value)
                line += " ?";
            else
                for (const std::uint32_t id : *value)
                    line += " " + std::to_string(id);
        } else {
            continue;
        }
        std::printf("%u %u %s\n", change->time, change->window, line.c_str());
        std::fflush(stdout);
    }
}
