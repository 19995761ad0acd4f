// bench/ideal.c: the least a notes program can do for a keystroke, for bench/run to measure
// beside Pemblet with the same probe: a bare X window that, at each key press it receives,
// writes the notes file it was started with again (a temporary file beside it, every byte,
// fdatasync, close, rename over notes.json), as a program that saves at every key must.
//
//   ideal DIR     reads DIR/notes.json once, then replaces it at every key press
//
// It shows one plain window of 200 by 160 for the window manager to focus, and ends on SIGTERM.
#define _GNU_SOURCE
#include <xcb/xcb.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void die(const char *what)
{
    fprintf(stderr, "ideal: %s: %s\n", what, strerror(errno));
    exit(1);
}

static char *read_all(const char *path, size_t *size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) < 0)
        die(path);
    char *data = malloc((size_t)st.st_size + 1);
    size_t got = 0;
    while (data && got < (size_t)st.st_size) {
        const ssize_t n = read(fd, data + got, (size_t)st.st_size - got);
        if (n <= 0)
            die(path);
        got += (size_t)n;
    }
    close(fd);
    *size = got;
    return data;
}

static void replace(const char *dir, const char *data, size_t size)
{
    char temporary[PATH_MAX];
    char target[PATH_MAX];
    snprintf(temporary, sizeof temporary, "%s/.notes.json.ideal", dir);
    snprintf(target, sizeof target, "%s/notes.json", dir);
    const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        die(temporary);
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            die(temporary);
        done += (size_t)n;
    }
    if (fdatasync(fd) < 0 || close(fd) < 0 || rename(temporary, target) < 0)
        die(target);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fputs("usage: ideal DIR\n", stderr);
        return 2;
    }
    char path[PATH_MAX];
    snprintf(path, sizeof path, "%s/notes.json", argv[1]);
    size_t size = 0;
    char *data = read_all(path, &size);

    int screen_number = 0;
    xcb_connection_t *conn = xcb_connect(NULL, &screen_number);
    if (xcb_connection_has_error(conn)) {
        fputs("ideal: cannot connect to the display\n", stderr);
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screen_number; ++i)
        xcb_screen_next(&it);
    const xcb_window_t window = xcb_generate_id(conn);
    const uint32_t values[] = {it.data->white_pixel, XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, it.data->root, 600, 340, 200, 160, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
        values);
    xcb_change_property(
        conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 5, "ideal");
    // For the bench to find the window by its process.
    xcb_intern_atom_reply_t *pid_atom = xcb_intern_atom_reply(
        conn, xcb_intern_atom(conn, 0, strlen("_NET_WM_PID"), "_NET_WM_PID"), NULL);
    if (pid_atom) {
        const uint32_t pid = (uint32_t)getpid();
        xcb_change_property(
            conn, XCB_PROP_MODE_REPLACE, window, pid_atom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        free(pid_atom);
    }
    xcb_map_window(conn, window);
    xcb_flush(conn);
    for (xcb_generic_event_t *event; (event = xcb_wait_for_event(conn));) {
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
            replace(argv[1], data, size);
        free(event);
    }
    return 0;
}
