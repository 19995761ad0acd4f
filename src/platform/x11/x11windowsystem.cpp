/*
 * Talks to the X server over the connection Qt already holds, so a flush or round trip also covers
 * the requests Qt has queued there. Where there is no such connection, flushing and syncing do
 * nothing and compositing counts as present.
 */
#include "platform/windowsystem.h"

#include "platform/x11/xcbcalls.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_connection_t *x11Connection()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

void flushWindowSystem()
{
    if (xcb_connection_t *connection = x11Connection())
        xcb_flush(connection);
}

void syncWindowSystem()
{
    // The server answers requests in order, so once this reply is in, everything sent before it
    // has been handled; its content does not matter.
    if (xcb_connection_t *connection = x11Connection())
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

bool windowSystemComposites()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return true;
    // The screen Qt's connection uses by default: DISPLAY's, 0 unless it names another.
    static const xcb_atom_t selection = [connection] {
        const QByteArray display = qgetenv("DISPLAY");
        // A dot counts only after the colon: "host.lan:0.1" gives screen 1, "host.lan:0" gives 0.
        const qsizetype dot = display.lastIndexOf('.');
        const qsizetype colon = display.lastIndexOf(':');
        const QByteArray screen = dot > colon ? display.mid(dot + 1) : QByteArray("0");
        const QByteArray name = "_NET_WM_CM_S" + screen;
        return xcbCalls::internAtom(connection, name.constData());
    }();
    if (selection == XCB_NONE)
        return false;
    const auto owner = xcbCalls::own(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr));
    return owner && owner->owner != XCB_NONE;
}
