/*
 * Raises a window and flushes the request at once; without an X11 application or connection the
 * flush does nothing.
 */
#include "platform/raise.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

void raiseWithoutActivating(QWidget *window)
{
    window->raise();
    flushWindowSystem();
}

void flushWindowSystem()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        xcb_flush(x11->connection());
}
