/*
 * Probes a display with a throwaway connection, xcb falling back to DISPLAY when no name is given.
 */
#include "platform/x11/x11display.h"

#include "storage/plaintext.h"

#include <xcb/xcb.h>

std::string checkX11Display(const std::string &display)
{
    int screen = 0;
    xcb_connection_t *connection
        = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen);
    const bool failed = xcb_connection_has_error(connection) != 0;
    // A failed connection is an object too and needs freeing.
    xcb_disconnect(connection);
    if (failed)
        return filledText(
            plainText("X11Display", "pemblet: cannot open the X display \"%1\""), {display});
    return {};
}
