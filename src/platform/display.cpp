/*
 * Settles which window system Qt will use from QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY, in
 * that order, then tries to reach it. It must run before the application object is made, as Qt
 * reads QT_QPA_PLATFORM then. An empty result lets the start go on; otherwise the text is the line
 * to show.
 */
#include "platform/display.h"

#include "platform/x11/x11display.h"
#include "storage/plaintext.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// Connects to the compositor's socket the way a Wayland client does, so a missing compositor is
// one clear line instead of Qt's abort.
std::string checkWayland(const std::string &name)
{
    std::string path = name;
    // The name must not be empty, which both calls see to. An absolute path is used as it is, any
    // other is a socket in XDG_RUNTIME_DIR.
    if (path.front() != '/') {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return plainText(
                "Display", "pemblet: cannot reach the Wayland display: XDG_RUNTIME_DIR is not set");
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The closing null needs a byte too: where sun_path holds 108, a path of 107 still fits.
    if (path.size() >= sizeof address.sun_path)
        return filledText(
            plainText("Display",
                "pemblet: cannot reach the Wayland display \"%1\": its path is too long"),
            {name});
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool reached
        = fd >= 0 && connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    if (!reached)
        return filledText(
            plainText("Display", "pemblet: cannot reach the Wayland display \"%1\""), {name});
    return {};
}

} // namespace

std::string prepareDisplay()
{
    const std::string platform = environment("QT_QPA_PLATFORM");
    const std::string display = environment("DISPLAY");
    if (!platform.empty()) {
        // Qt's Wayland platform alone, which aborts without a compositor.
        if (platform.starts_with("wayland") && platform.find(';') == std::string::npos) {
            const std::string wayland = environment("WAYLAND_DISPLAY");
            return checkWayland(wayland.empty() ? "wayland-0" : wayland);
        }
        // "xcb;wayland" is checked as X11 here, while "offscreen" or "wayland;xcb" goes to Qt
        // unchecked.
        if (std::string_view(platform).substr(0, 3) != "xcb")
            return {};
        if (display.empty())
            return plainText(
                "Display", "pemblet: QT_QPA_PLATFORM asks for X11 but DISPLAY is not set");
        return checkX11Display(display);
    }
    if (!display.empty()) {
        // Without this Qt might pick Wayland in a session that offers both. At most an empty value
        // is overwritten.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return checkX11Display(display);
    }
    // Qt's Wayland platform; what works there is said once Qt runs (warnAboutWindowSystem).
    if (const std::string wayland = environment("WAYLAND_DISPLAY"); !wayland.empty())
        return checkWayland(wayland);
    return plainText("Display",
        "pemblet: no display to show notes on (DISPLAY and WAYLAND_DISPLAY are not set)");
}
