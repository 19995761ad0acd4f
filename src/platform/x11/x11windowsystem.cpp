/*
 * Pushes requests buffered on Qt's X connection out at once; does nothing without one.
 */
#include "platform/windowsystem.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

void flushWindowSystem()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection())
        xcb_flush(x11->connection());
}
