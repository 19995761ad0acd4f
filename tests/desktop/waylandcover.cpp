// waylandcover [--maximized] [--size WxH] COLOUR TITLE: a native Wayland window (wayland-client and
// xdg-shell, no toolkit) filled with one colour (#RRGGBB), for the tests to lay over the notes on
// a Wayland session. It prints, one line each and at once, what a person's keys do to it:
//   ready                  its first frame is on screen (the compositor has it)
//   enter / leave          it gained or lost the keyboard focus
//   key CODE               a key (evdev code) was pressed while it held the focus
// and ends when the compositor closes it, or with status 2 when it cannot be shown. A window of
// its own rather than a terminal's, since a terminal tells nobody when it loses the keyboard.
#include "xdg-shell-client-protocol.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

struct Cover {
    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    xdg_wm_base *wmBase = nullptr;
    wl_seat *seat = nullptr;
    wl_keyboard *keyboard = nullptr;
    wl_surface *surface = nullptr;
    xdg_surface *shellSurface = nullptr;
    xdg_toplevel *toplevel = nullptr;
    wl_buffer *buffer = nullptr;
    std::uint32_t colour = 0;
    int width = 640;
    int height = 480;
    int drawnWidth = 0;
    int drawnHeight = 0;
    bool ready = false;
    bool closed = false;
};

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void bufferReleased(void * /*data*/, wl_buffer *buffer)
{
    wl_buffer_destroy(buffer);
}
const wl_buffer_listener bufferListener{bufferReleased};

// One buffer of the window's size in the colour, in shared memory.
wl_buffer *paint(Cover &cover)
{
    const int stride = cover.width * 4;
    const auto size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(cover.height);
    const int fd = memfd_create("waylandcover", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
        return nullptr;
    void *memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto *pixels = static_cast<std::uint32_t *>(memory);
    for (std::size_t i = 0; i < size / 4; ++i)
        pixels[i] = cover.colour;
    munmap(memory, size);
    wl_shm_pool *pool = wl_shm_create_pool(cover.shm, fd, static_cast<std::int32_t>(size));
    wl_buffer *buffer = wl_shm_pool_create_buffer(
        pool, 0, cover.width, cover.height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer, &bufferListener, nullptr);
    return buffer;
}

void pinged(void * /*data*/, xdg_wm_base *wmBase, std::uint32_t serial)
{
    xdg_wm_base_pong(wmBase, serial);
}
const xdg_wm_base_listener wmBaseListener{pinged};

void framed(void *data, wl_callback *callback, std::uint32_t /*time*/)
{
    wl_callback_destroy(callback);
    auto &cover = *static_cast<Cover *>(data);
    if (!cover.ready) {
        cover.ready = true;
        say("ready");
    }
}
const wl_callback_listener frameListener{framed};

void surfaceConfigured(void *data, xdg_surface *shellSurface, std::uint32_t serial)
{
    auto &cover = *static_cast<Cover *>(data);
    xdg_surface_ack_configure(shellSurface, serial);
    if (cover.width != cover.drawnWidth || cover.height != cover.drawnHeight) {
        wl_buffer *buffer = paint(cover);
        if (!buffer) {
            std::fputs("waylandcover: no shared memory for the window\n", stderr);
            std::exit(2);
        }
        wl_surface_attach(cover.surface, buffer, 0, 0);
        wl_surface_damage(cover.surface, 0, 0, cover.width, cover.height);
        // The first frame callback after the first buffer says the compositor shows the window.
        if (cover.drawnWidth == 0)
            wl_callback_add_listener(wl_surface_frame(cover.surface), &frameListener, &cover);
        cover.drawnWidth = cover.width;
        cover.drawnHeight = cover.height;
    }
    wl_surface_commit(cover.surface);
}
const xdg_surface_listener surfaceListener{surfaceConfigured};

void toplevelConfigured(void *data, xdg_toplevel * /*toplevel*/, std::int32_t width,
    std::int32_t height, wl_array * /*states*/)
{
    auto &cover = *static_cast<Cover *>(data);
    // Zero leaves the size to the client.
    if (width > 0 && height > 0) {
        cover.width = width;
        cover.height = height;
    }
}
void toplevelClosed(void *data, xdg_toplevel * /*toplevel*/)
{
    static_cast<Cover *>(data)->closed = true;
}
void toplevelBounds(
    void * /*data*/, xdg_toplevel * /*toplevel*/, std::int32_t /*width*/, std::int32_t /*height*/)
{ }
void toplevelCapabilities(void * /*data*/, xdg_toplevel * /*toplevel*/, wl_array * /*caps*/) { }
const xdg_toplevel_listener toplevelListener{
    toplevelConfigured, toplevelClosed, toplevelBounds, toplevelCapabilities};

void keymap(void * /*data*/, wl_keyboard * /*keyboard*/, std::uint32_t /*format*/, std::int32_t fd,
    std::uint32_t /*size*/)
{
    close(fd);
}
void entered(void * /*data*/, wl_keyboard * /*keyboard*/, std::uint32_t /*serial*/,
    wl_surface * /*surface*/, wl_array * /*keys*/)
{
    say("enter");
}
void left(
    void * /*data*/, wl_keyboard * /*keyboard*/, std::uint32_t /*serial*/, wl_surface * /*surface*/)
{
    say("leave");
}
void keyed(void * /*data*/, wl_keyboard * /*keyboard*/, std::uint32_t /*serial*/,
    std::uint32_t /*time*/, std::uint32_t key, std::uint32_t state)
{
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
        say(("key " + std::to_string(key)).c_str());
}
void modifiers(void * /*data*/, wl_keyboard * /*keyboard*/, std::uint32_t /*serial*/,
    std::uint32_t /*depressed*/, std::uint32_t /*latched*/, std::uint32_t /*locked*/,
    std::uint32_t /*group*/)
{ }
void repeatInfo(
    void * /*data*/, wl_keyboard * /*keyboard*/, std::int32_t /*rate*/, std::int32_t /*delay*/)
{ }
const wl_keyboard_listener keyboardListener{keymap, entered, left, keyed, modifiers, repeatInfo};

void seatCapabilities(void *data, wl_seat *seat, std::uint32_t capabilities)
{
    auto &cover = *static_cast<Cover *>(data);
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && !cover.keyboard) {
        cover.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(cover.keyboard, &keyboardListener, &cover);
    }
}
void seatName(void * /*data*/, wl_seat * /*seat*/, const char * /*name*/) { }
const wl_seat_listener seatListener{seatCapabilities, seatName};

void announced(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
    std::uint32_t /*version*/)
{
    auto &cover = *static_cast<Cover *>(data);
    const std::string_view which = interface;
    if (which == wl_compositor_interface.name) {
        cover.compositor = static_cast<wl_compositor *>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (which == wl_shm_interface.name) {
        cover.shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (which == xdg_wm_base_interface.name) {
        cover.wmBase = static_cast<xdg_wm_base *>(
            wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(cover.wmBase, &wmBaseListener, &cover);
    } else if (which == wl_seat_interface.name && !cover.seat) {
        cover.seat
            = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(cover.seat, &seatListener, &cover);
    }
}
void withdrawn(void * /*data*/, wl_registry * /*registry*/, std::uint32_t /*name*/) { }
const wl_registry_listener registryListener{announced, withdrawn};

bool parseColour(std::string_view text, std::uint32_t &colour)
{
    if (text.size() != 7 || text[0] != '#')
        return false;
    char *end = nullptr;
    const std::string digits(text.substr(1));
    colour = static_cast<std::uint32_t>(std::strtoul(digits.c_str(), &end, 16));
    return end && *end == '\0';
}

} // namespace

int main(int argc, char **argv)
{
    Cover cover;
    bool maximized = false;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] == '-'; ++arg) {
        const std::string_view option = argv[arg];
        if (option == "--maximized") {
            maximized = true;
        } else if (option == "--size" && arg + 1 < argc
            && std::sscanf(argv[arg + 1], "%dx%d", &cover.width, &cover.height) == 2) {
            ++arg;
        } else {
            arg = argc;
        }
    }
    if (argc - arg != 2 || !parseColour(argv[arg], cover.colour)) {
        std::fputs("usage: waylandcover [--maximized] [--size WxH] #RRGGBB TITLE\n", stderr);
        return 2;
    }
    const char *title = argv[arg + 1];

    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("waylandcover: cannot reach the Wayland display\n", stderr);
        return 2;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &cover);
    wl_display_roundtrip(display);
    if (!cover.compositor || !cover.shm || !cover.wmBase) {
        std::fputs("waylandcover: the compositor offers no xdg-shell or shared memory\n", stderr);
        return 2;
    }
    cover.surface = wl_compositor_create_surface(cover.compositor);
    cover.shellSurface = xdg_wm_base_get_xdg_surface(cover.wmBase, cover.surface);
    xdg_surface_add_listener(cover.shellSurface, &surfaceListener, &cover);
    cover.toplevel = xdg_surface_get_toplevel(cover.shellSurface);
    xdg_toplevel_add_listener(cover.toplevel, &toplevelListener, &cover);
    xdg_toplevel_set_title(cover.toplevel, title);
    xdg_toplevel_set_app_id(cover.toplevel, "waylandcover");
    if (maximized)
        xdg_toplevel_set_maximized(cover.toplevel);
    wl_surface_commit(cover.surface);

    while (!cover.closed && wl_display_dispatch(display) != -1) { }
    wl_display_disconnect(display);
    return cover.closed ? 0 : 1;
}
