/*
 * Answers what the window system allows from the name of the platform Qt runs on, with Wayland as
 * the one exception.
 */
#include "platform/windowsystem.h"

#include "storage/plaintext.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

// Qt's Wayland platforms: "wayland", and "wayland-egl" and the like.
bool onWayland()
{
    // The name is empty until the QGuiApplication exists, so an earlier call would answer as if
    // not on Wayland.
    return QGuiApplication::platformName().startsWith(u"wayland");
}

} // namespace

bool windowSystemTellsPositions()
{
    return !onWayland();
}

bool windowSystemSetsOpacity()
{
    return !onWayland();
}

void warnAboutWindowSystem()
{
    if (!onWayland())
        return;
    std::fprintf(stderr, "%s\n",
        plainText("WindowSystem",
            "pemblet: warning: running on Wayland itself, not through XWayland: where notes "
            "appear and whether they rise to the front is up to the Wayland compositor, and "
            "their places are saved as they were read")
            .c_str());
}
