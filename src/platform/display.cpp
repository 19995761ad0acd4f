#include "platform/display.h"

#include <cstdlib>
#include <string_view>

#include <xcb/xcb.h>

namespace {

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

std::string checkX11(const std::string &display)
{
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed)
        return "pemblet: cannot open the X display \"" + display + "\"";
    return {};
}

} // namespace

std::string prepareDisplay()
{
    const std::string platform = environment("QT_QPA_PLATFORM");
    const std::string display = environment("DISPLAY");
    if (!platform.empty()) {
        if (std::string_view(platform).substr(0, 3) != "xcb")
            return {};
        if (display.empty())
            return "pemblet: QT_QPA_PLATFORM asks for X11 but DISPLAY is not set";
        return checkX11(display);
    }
    if (!display.empty()) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return checkX11(display);
    }
    if (!environment("WAYLAND_DISPLAY").empty())
        return {};
    return "pemblet: no display to show notes on (DISPLAY and WAYLAND_DISPLAY are not set)";
}
