// The measuring end of bench/run: one small X client that starts a program and times its windows
// appearing, types into it and times the notes file being replaced, key by key or at a typing
// pace, times the same replacement done directly on the disk, and watches one rise.
//
//   probe launch COUNT TIMEOUT_MS OUT -- CMD [ARGS...]
//       Runs CMD and appends to OUT, as they happen:
//         pid PID
//         exec-clock MS   CLOCK_MONOTONIC at the exec, for lining up the program's own times
//         first MS        the first top-level window mapped on screen, MS after exec
//         pixels MS       the first drawing into one of the program's top-level windows (the
//                         X server holds its first pixels), MS after exec
//         all MS          COUNT of them mapped
//         timeout MS      COUNT were not mapped within TIMEOUT_MS
//         exit MS STATUS  CMD ended (STATUS as the shell gives it)
//       and returns once CMD has ended and COUNT windows were mapped or the time is up.
//   probe key DIR NAME COUNT GAP_MS OUT
//       Sends COUNT presses of the "a" key through XTest to the focused window, each GAP_MS after
//       the previous file replacement, and appends per key:
//         key MS BYTES EXTRA
//       MS from the flush of the key press to the rename of DIR/NAME (NAME ending in '*' is a
//       prefix), BYTES the size of the file that came, EXTRA how many more renames followed within
//       GAP_MS; "key timeout" when none came within 3 s.
//   probe disk DIR NAME SOURCE COUNT GAP_MS OUT
//       Replaces DIR/NAME COUNT times with the bytes of SOURCE by the plainest atomic save, the
//       floor of what the disk takes for one: a new DIR/NAME.XXXXXX of mode 0600, all bytes
//       written, fdatasync, close, rename over DIR/NAME (Pemblet's own save also swaps the old
//       version out and reads it back to compare it, which this leaves out).
//       DIR/NAME is put there once first, untimed, so that every rename replaces a file. Each
//       replacement starts GAP_MS after the previous one; appends per replacement:
//         disk MS BYTES
//       MS from before the create to the return of the rename.
//   probe keyping PID DIR NAME COUNT GAP_MS OUT
//       Sends COUNT presses of the "a" key through XTest to the focused window, and from then a
//       _NET_WM_PING to a window of PID every millisecond, until DIR/NAME was renamed into place
//       and a ping sent after that was answered; appends per key:
//         keyping PING_MS RENAME_MS BYTES
//       PING_MS is the longest round trip of those pings: the application answers them from its
//       main thread's event loop, so it is the longest the key kept that thread from new events;
//       RENAME_MS is from the flush of the key press to the rename, BYTES that file's size. The
//       next key comes GAP_MS later; "keyping timeout" when no rename came within 120 s.
//   probe type DIR NAME COUNT INTERVAL_MS OUT
//       Types COUNT "a" keys (press and release) through XTest into the focused window, one every
//       INTERVAL_MS whatever the program does meanwhile, and waits until DIR/NAME, renamed into
//       place, is COUNT bytes larger than before the first key: then it holds the last key.
//       Appends:
//         type LAST_MS TYPING_MS RENAMES START END
//       LAST_MS from the flush of the last key press to the rename that brought the file to that
//       size, TYPING_MS from the first key press to the last, RENAMES how many replacements came
//       meanwhile, START and END the CLOCK_MONOTONIC times of the first key press and of that
//       rename; "type timeout" when it did not come within 30 s of the last key.
//   probe echo DIR COUNT GAP_MS OUT
//       What the X server and inotify take alone, with no program between them: the probe maps
//       a small window of its own, gives it the input focus and, COUNT times, GAP_MS apart,
//       sends the "a" key press through XTest and waits for that window's KeyPress; then a child
//       process renames a file into DIR while the probe sleeps on an inotify watch of DIR.
//       Appends per round:
//         echo KEY_MS NOTIFY_MS
//       KEY_MS from the flush of the key press to its KeyPress read from the connection;
//       NOTIFY_MS from the return of the child's rename to the probe's read of the event.
//   probe pixels WINDOW COUNT GAP_MS OUT
//       Watches WINDOW (a program's top-level window that holds the focus, or one of its
//       windows) with the DAMAGE extension and sends COUNT presses of the "a" key through XTest
//       to the focused window, GAP_MS apart; appends per key:
//         pixels MS
//       MS from the flush of the key press to the first damage of that window after it: the
//       program has drawn the key (into its own window: the X server has the pixels); "pixels
//       timeout" when nothing was drawn within 3 s.
//   probe rise PID PING TIMEOUT_MS OUT
//       Waits for the windows of PID to change their opacity or for the window manager to restack
//       a window (a rise begins), until 300 ms pass without either (it has ended), and appends:
//         rise CPU_MS PING_MS DURATION_MS CHANGES PINGS IDLE_RTT_MS START END SWITCHES
//       CPU_MS is the CPU time of every thread of PID across the rise, SWITCHES their context
//       switches (voluntary and not); START and END are the CLOCK_MONOTONIC times of its first
//       and last change. With PING 1 the probe sends a
//       _NET_WM_PING to one of PID's windows every millisecond; the application answers it from
//       its main thread's event loop, through the X server, so the longest round trip of a ping
//       answered during the rise (PING_MS) is the longest the application took to react to the
//       window system. Pings cost the application CPU time, so CPU_MS means something only with
//       PING 0.
//   probe risetype PID WINDOW GAP_MS TIMEOUT_MS OUT
//       Types "a" (pressed and released) into the focused window every GAP_MS, watching WINDOW,
//       the focused note, with DAMAGE, and the windows of PID and the window manager's restacks
//       as `rise` does, until 500 ms after a rise ended; appends:
//         risetype WORST_MS MEDIAN_MS KEYS_IN_RISE KEYS START END UNDRAWN
//       WORST_MS is the longest from a key press to the first drawing into WINDOW after it among
//       the keys pressed during the rise (from GAP_MS before its first change to its last), that
//       is the longest the rise kept a key from the screen; MEDIAN_MS is the median of the keys
//       outside it; UNDRAWN counts the keys never drawn. "risetype timeout" when no rise came
//       within TIMEOUT_MS.
//
// A window counts as mapped when the window manager's frame that holds it is mapped: the moment
// it can be seen. Times come from CLOCK_MONOTONIC.

#define _GNU_SOURCE
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static void die(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    fputs("probe: ", stderr);
    vfprintf(stderr, fmt, ap);
    fputc('\n', stderr);
    va_end(ap);
    exit(2);
}

static FILE *out;

// One line to OUT at once, so that the script polling it never sees half of one.
static void report(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vfprintf(out, fmt, ap);
    va_end(ap);
    fputc('\n', out);
    fflush(out);
}

static xcb_connection_t *conn;
static xcb_window_t root;

static void connect_display(void)
{
    int screen_number = 0;
    conn = xcb_connect(NULL, &screen_number);
    if (xcb_connection_has_error(conn))
        die("cannot open the display");
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
    for (int i = 0; i < screen_number; ++i)
        xcb_screen_next(&it);
    root = it.data->root;
}

static xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *r
        = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, strlen(name), name), NULL);
    if (!r)
        die("cannot intern %s", name);
    xcb_atom_t a = r->atom;
    free(r);
    return a;
}

static void select_events(xcb_window_t w, uint32_t mask)
{
    xcb_change_window_attributes(conn, w, XCB_CW_EVENT_MASK, &mask);
}

// --- launch -------------------------------------------------------------------------------

// Window ids in an open-addressed table: a start of 10,000 notes brings 20,000 events, each
// looked up at once.
#define MAX_WINDOWS 32768

struct window_set {
    xcb_window_t ids[2 * MAX_WINDOWS];
    int count;
};

static int set_slot(const struct window_set *s, xcb_window_t w)
{
    unsigned slot = (w * 2654435761u) % (2 * MAX_WINDOWS);
    while (s->ids[slot] != 0 && s->ids[slot] != w)
        slot = (slot + 1) % (2 * MAX_WINDOWS);
    return (int)slot;
}

static int set_has(const struct window_set *s, xcb_window_t w)
{
    return s->ids[set_slot(s, w)] == w;
}

static void set_add(struct window_set *s, xcb_window_t w)
{
    const int slot = set_slot(s, w);
    if (s->ids[slot] == 0 && s->count < MAX_WINDOWS) {
        s->ids[slot] = w;
        s->count++;
    }
}

static pid_t child;

// The program goes when the probe is told to go, so that an interrupted run leaves nothing behind.
static void pass_on(int sig)
{
    if (child > 0)
        kill(child, SIGTERM);
    signal(sig, SIG_DFL);
    raise(sig);
}

// The DAMAGE extension's first event code, once its version is agreed; the probe ends without it.
static uint8_t damage_events(void)
{
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(conn, &xcb_damage_id);
    if (!ext || !ext->present)
        die("the X server has no DAMAGE extension");
    free(xcb_damage_query_version_reply(conn, xcb_damage_query_version(conn, 1, 1), NULL));
    return ext->first_event;
}

static int launch(int count, double timeout_ms, char **argv)
{
    connect_display();
    const uint8_t damage_notify = damage_events() + XCB_DAMAGE_NOTIFY;
    select_events(root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    // The selection must be in force before the program can make a window.
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), NULL));

    double *exec_time
        = mmap(NULL, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (exec_time == MAP_FAILED)
        die("mmap: %s", strerror(errno));
    // Closed by the exec: once it reads end of file, the exec has happened and its time is set.
    int exec_pipe[2];
    if (pipe2(exec_pipe, O_CLOEXEC) < 0)
        die("pipe: %s", strerror(errno));
    const pid_t pid = fork();
    if (pid < 0)
        die("fork: %s", strerror(errno));
    if (pid == 0) {
        close(xcb_get_file_descriptor(conn));
        close(exec_pipe[0]);
        *exec_time = now_ms();
        execvp(argv[0], argv);
        _exit(127);
    }
    close(exec_pipe[1]);
    char byte;
    while (read(exec_pipe[0], &byte, 1) < 0 && errno == EINTR) { }
    close(exec_pipe[0]);
    child = pid;
    report("pid %d", (int)pid);
    report("exec-clock %.3f", *exec_time);
    const int pidfd = (int)syscall(SYS_pidfd_open, pid, 0);
    if (pidfd < 0)
        die("pidfd_open: %s", strerror(errno));

    static struct window_set frames;
    static struct window_set mapped;
    // Every window made a child of the root is watched for drawing; only a client's counts, one
    // the window manager put in a frame (its own frames draw too).
    static struct window_set clients;
    int drawn = 0;
    int reached = 0;
    int timed_out = 0;
    int exited = 0;
    for (;;) {
        xcb_generic_event_t *ev;
        while ((ev = xcb_poll_for_event(conn))) {
            const double t = now_ms();
            switch (ev->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                const xcb_create_notify_event_t *e = (void *)ev;
                // Errors (an input-only window) come back as events and are ignored.
                if (e->parent == root && !drawn)
                    xcb_damage_create(
                        conn, xcb_generate_id(conn), e->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                break;
            }
            case XCB_REPARENT_NOTIFY: {
                const xcb_reparent_notify_event_t *e = (void *)ev;
                if (e->parent != root) {
                    set_add(&frames, e->parent);
                    set_add(&clients, e->window);
                }
                break;
            }
            case XCB_MAP_NOTIFY: {
                const xcb_map_notify_event_t *e = (void *)ev;
                if (e->event != root || !set_has(&frames, e->window) || set_has(&mapped, e->window))
                    break;
                set_add(&mapped, e->window);
                if (mapped.count == 1)
                    report("first %.3f", t - *exec_time);
                if (mapped.count == count && !reached) {
                    reached = 1;
                    report("all %.3f", t - *exec_time);
                }
                break;
            }
            default:
                if ((ev->response_type & 0x7f) == damage_notify && !drawn) {
                    const xcb_damage_notify_event_t *e = (void *)ev;
                    if (set_has(&clients, e->drawable)) {
                        drawn = 1;
                        report("pixels %.3f", t - *exec_time);
                    }
                }
                break;
            }
            free(ev);
        }
        xcb_flush(conn);
        if (xcb_connection_has_error(conn))
            die("the X connection broke");
        // A program that hands its work to another process may end before the window it asked
        // for appears.
        if (exited && (reached || timed_out))
            return 0;

        int wait = -1;
        if (!reached && !timed_out) {
            const double left = *exec_time + timeout_ms - now_ms();
            if (left <= 0) {
                timed_out = 1;
                report("timeout %.3f", now_ms() - *exec_time);
            } else {
                wait = (int)left + 1;
            }
        }
        struct pollfd fds[2] = {
            {xcb_get_file_descriptor(conn), POLLIN, 0},
            {exited ? -1 : pidfd, POLLIN, 0},
        };
        if (poll(fds, 2, wait) < 0 && errno != EINTR)
            die("poll: %s", strerror(errno));
        if (!exited && (fds[1].revents & POLLIN)) {
            int status = 0;
            waitpid(pid, &status, 0);
            const double t = now_ms();
            const int shell_status
                = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            report("exit %.3f %d", t - *exec_time, shell_status);
            exited = 1;
        }
    }
}

// --- key ----------------------------------------------------------------------------------

static xcb_keycode_t keycode_for(xcb_keysym_t sym)
{
    const xcb_setup_t *setup = xcb_get_setup(conn);
    const int first = setup->min_keycode;
    const int n = setup->max_keycode - first + 1;
    xcb_get_keyboard_mapping_reply_t *r
        = xcb_get_keyboard_mapping_reply(conn, xcb_get_keyboard_mapping(conn, first, n), NULL);
    if (!r)
        die("cannot read the keyboard mapping");
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(r);
    xcb_keycode_t found = 0;
    for (int i = 0; i < n && !found; ++i)
        if (syms[(size_t)i * r->keysyms_per_keycode] == sym)
            found = (xcb_keycode_t)(first + i);
    free(r);
    if (!found)
        die("no key gives keysym 0x%x", sym);
    return found;
}

static int name_matches(const char *pattern, const char *name)
{
    const size_t n = strlen(pattern);
    if (n > 0 && pattern[n - 1] == '*')
        return strncmp(pattern, name, n - 1) == 0;
    return strcmp(pattern, name) == 0;
}

// Waits up to timeout_ms for DIR/NAME to be renamed into place; gives how many renames came in
// the first read that held any, and the name of the last.
static int wait_rename(int fd, const char *pattern, double timeout_ms, char *came, size_t size)
{
    const double deadline = now_ms() + timeout_ms;
    char buf[8192] __attribute__((aligned(__alignof__(struct inotify_event))));
    for (;;) {
        const double left = deadline - now_ms();
        if (left <= 0)
            return 0;
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, (int)left + 1) <= 0)
            continue;
        const ssize_t len = read(fd, buf, sizeof buf);
        int matches = 0;
        for (char *q = buf; len > 0 && q < buf + len;) {
            const struct inotify_event *e = (const void *)q;
            q += sizeof *e + e->len;
            if ((e->mask & IN_MOVED_TO) && e->len && name_matches(pattern, e->name)) {
                snprintf(came, size, "%s", e->name);
                ++matches;
            }
        }
        if (matches)
            return matches;
    }
}

static void drain(int fd)
{
    char buf[8192];
    while (read(fd, buf, sizeof buf) > 0) { }
}

// An inotify descriptor, not blocking, that reports files renamed into dir.
static int watch_renames(const char *dir)
{
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, dir, IN_MOVED_TO) < 0)
        die("cannot watch %s: %s", dir, strerror(errno));
    return fd;
}

static long long size_of(const char *dir, const char *name)
{
    char path[PATH_MAX];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    struct stat st;
    return stat(path, &st) == 0 ? (long long)st.st_size : -1;
}

static int key(const char *dir, const char *pattern, int count, int gap_ms)
{
    connect_display();
    const xcb_keycode_t code = keycode_for('a');
    const int fd = watch_renames(dir);
    char name[NAME_MAX + 1];
    for (int i = 0; i < count; ++i) {
        drain(fd);
        xcb_test_fake_input(conn, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        const double sent = now_ms();
        xcb_flush(conn);
        if (getenv("PROBE_VERBOSE"))
            fprintf(stderr, "sent %.3f\n", sent);
        const int came = wait_rename(fd, pattern, 3000, name, sizeof name);
        const double t = now_ms();
        xcb_test_fake_input(conn, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(conn);
        if (!came) {
            report("key timeout");
            continue;
        }
        const long long bytes = size_of(dir, name);
        int extra = came - 1;
        int more;
        while ((more = wait_rename(fd, pattern, gap_ms, name, sizeof name)))
            extra += more;
        report("key %.3f %lld %d", t - sent, bytes, extra);
    }
    return 0;
}

// --- type ---------------------------------------------------------------------------------

static int type(const char *dir, const char *name, int count, int interval_ms)
{
    connect_display();
    const xcb_keycode_t code = keycode_for('a');
    const int fd = watch_renames(dir);
    const long long before = size_of(dir, name);
    if (before < 0)
        die("no %s/%s to type into", dir, name);
    const long long wanted = before + count;
    const double first = now_ms();
    double last = first;
    int sent = 0;
    int renames = 0;
    char buf[8192] __attribute__((aligned(__alignof__(struct inotify_event))));
    for (;;) {
        const double t = now_ms();
        if (sent < count && t >= first + (double)sent * interval_ms) {
            xcb_test_fake_input(conn, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            last = now_ms();
            xcb_test_fake_input(conn, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_flush(conn);
            ++sent;
            continue;
        }
        if (sent == count && t - last > 30000) {
            report("type timeout");
            return 0;
        }
        const double next = sent < count ? first + (double)sent * interval_ms : last + 30000;
        struct pollfd p = {fd, POLLIN, 0};
        const double wait = next - now_ms();
        if (poll(&p, 1, wait > 0 ? (int)(wait + 0.999) : 0) <= 0)
            continue;
        const double came = now_ms();
        const ssize_t len = read(fd, buf, sizeof buf);
        int replaced = 0;
        for (char *q = buf; len > 0 && q < buf + len;) {
            const struct inotify_event *e = (const void *)q;
            q += sizeof *e + e->len;
            if ((e->mask & IN_MOVED_TO) && e->len && strcmp(e->name, name) == 0)
                ++replaced;
        }
        renames += replaced;
        if (replaced && sent == count && size_of(dir, name) >= wanted) {
            report("type %.3f %.3f %d %.3f %.3f", came - last, last - first, renames, first, came);
            return 0;
        }
    }
}

// --- disk -------------------------------------------------------------------------------

static void write_all(int fd, const char *data, size_t size, const char *path)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            die("write %s: %s", path, strerror(errno));
        data += n;
        size -= (size_t)n;
    }
}

// One replacement of dir/name by data: create, write, fdatasync, close, rename.
static void replace_file(const char *dir, const char *name, const char *data, size_t size)
{
    char temp[PATH_MAX];
    char target[PATH_MAX];
    snprintf(temp, sizeof temp, "%s/%s.XXXXXX", dir, name);
    snprintf(target, sizeof target, "%s/%s", dir, name);
    // mkostemp creates the file exclusively with mode 0600.
    const int fd = mkostemp(temp, O_CLOEXEC);
    if (fd < 0)
        die("cannot create %s: %s", temp, strerror(errno));
    write_all(fd, data, size, temp);
    if (fdatasync(fd) < 0)
        die("fdatasync %s: %s", temp, strerror(errno));
    if (close(fd) < 0)
        die("close %s: %s", temp, strerror(errno));
    if (rename(temp, target) < 0)
        die("rename %s: %s", temp, strerror(errno));
}

static void sleep_ms(int ms)
{
    struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR) { }
}

static int disk(const char *dir, const char *name, const char *source, int count, int gap_ms)
{
    const int src = open(source, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (src < 0 || fstat(src, &st) < 0)
        die("cannot read %s: %s", source, strerror(errno));
    const size_t size = (size_t)st.st_size;
    char *data = malloc(size ? size : 1);
    if (!data)
        die("out of memory for %zu bytes", size);
    for (size_t done = 0; done < size;) {
        const ssize_t n = read(src, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            die("cannot read %s: %s", source, n < 0 ? strerror(errno) : "file shrank");
        done += (size_t)n;
    }
    close(src);

    replace_file(dir, name, data, size);
    for (int i = 0; i < count; ++i) {
        sleep_ms(gap_ms);
        const double start = now_ms();
        replace_file(dir, name, data, size);
        report("disk %.3f %zu", now_ms() - start, size);
    }
    free(data);
    return 0;
}

// --- echo ---------------------------------------------------------------------------------

// Waits up to timeout_ms for a KeyPress on the connection.
static int wait_key_press(double timeout_ms)
{
    const double deadline = now_ms() + timeout_ms;
    for (;;) {
        xcb_generic_event_t *e;
        while ((e = xcb_poll_for_event(conn))) {
            const int pressed = (e->response_type & 0x7f) == XCB_KEY_PRESS;
            free(e);
            if (pressed)
                return 1;
        }
        if (xcb_connection_has_error(conn))
            die("the X connection broke");
        const double left = deadline - now_ms();
        if (left <= 0)
            return 0;
        struct pollfd p = {xcb_get_file_descriptor(conn), POLLIN, 0};
        poll(&p, 1, (int)left + 1);
    }
}

static int echo(const char *dir, int count, int gap_ms)
{
    connect_display();
    const xcb_keycode_t code = keycode_for('a');
    // Override-redirect: no window manager stands between the key and this window.
    const xcb_window_t w = xcb_generate_id(conn);
    const uint32_t values[] = {1, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, w, root, 0, 0, 16, 16, 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
        XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(conn, w);
    xcb_flush(conn);
    for (xcb_generic_event_t *e; (e = xcb_wait_for_event(conn));) {
        const int exposed = (e->response_type & 0x7f) == XCB_EXPOSE;
        free(e);
        if (exposed)
            break;
    }
    xcb_set_input_focus(conn, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), NULL));

    const int fd = watch_renames(dir);
    char from[PATH_MAX];
    char to[PATH_MAX];
    snprintf(from, sizeof from, "%s/echo.from", dir);
    snprintf(to, sizeof to, "%s/echo", dir);
    // The renamer lives throughout, as a program that saves does, and writes the time its rename
    // returned here; a byte on the pipe asks it for the next rename. (A child forked for each
    // rename and ending right after it wakes the watcher much later: the exit is in the way.)
    volatile double *renamed
        = mmap(NULL, sizeof *renamed, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (renamed == MAP_FAILED)
        die("mmap: %s", strerror(errno));
    int ask[2];
    if (pipe2(ask, O_CLOEXEC) < 0)
        die("pipe: %s", strerror(errno));
    const pid_t renamer = fork();
    if (renamer < 0)
        die("fork: %s", strerror(errno));
    if (renamer == 0) {
        close(ask[1]);
        for (char byte; read(ask[0], &byte, 1) == 1;) {
            // Long enough for the probe to be asleep in its poll.
            sleep_ms(5);
            *renamed = rename(from, to) == 0 ? now_ms() : -1;
        }
        _exit(0);
    }
    close(ask[0]);
    char name[NAME_MAX + 1];
    for (int i = 0; i < count; ++i) {
        sleep_ms(gap_ms);
        drain(fd);
        xcb_test_fake_input(conn, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        const double sent = now_ms();
        xcb_flush(conn);
        const int came = wait_key_press(3000);
        const double key_ms = now_ms() - sent;
        xcb_test_fake_input(conn, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(conn);
        if (!came) {
            report("echo timeout");
            continue;
        }

        const int made = open(from, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (made < 0)
            die("cannot create %s: %s", from, strerror(errno));
        close(made);
        drain(fd);
        *renamed = 0;
        if (write(ask[1], "r", 1) != 1)
            die("cannot ask the renamer: %s", strerror(errno));
        const int notified = wait_rename(fd, "echo", 3000, name, sizeof name);
        const double woke = now_ms();
        // The renamer has written its time by then, or does so in a moment.
        for (int wait = 0; *renamed == 0 && wait < 3000; ++wait)
            sleep_ms(1);
        if (!notified || *renamed <= 0) {
            report("echo timeout");
            continue;
        }
        report("echo %.3f %.3f", key_ms, woke - *renamed);
    }
    close(ask[1]);
    waitpid(renamer, NULL, 0);
    unlink(to);
    return 0;
}

// --- pixels -------------------------------------------------------------------------------

static int pixels(xcb_window_t window, int count, int gap_ms)
{
    connect_display();
    const uint8_t notify = damage_events() + XCB_DAMAGE_NOTIFY;
    const xcb_keycode_t code = keycode_for('a');
    const xcb_damage_damage_t damage = xcb_generate_id(conn);
    xcb_damage_create(conn, damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    for (int i = 0; i < count; ++i) {
        sleep_ms(gap_ms);
        // What was drawn before counts for nothing: the damage is emptied, and once the server
        // has done that (a round trip), the events it sent before are read away.
        xcb_damage_subtract(conn, damage, XCB_NONE, XCB_NONE);
        free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), NULL));
        for (xcb_generic_event_t *e; (e = xcb_poll_for_event(conn));)
            free(e);
        xcb_test_fake_input(conn, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        const double sent = now_ms();
        xcb_flush(conn);
        double drawn = -1;
        const double deadline = sent + 3000;
        while (drawn < 0) {
            xcb_generic_event_t *e;
            while (drawn < 0 && (e = xcb_poll_for_event(conn))) {
                if ((e->response_type & 0x7f) == notify)
                    drawn = now_ms();
                free(e);
            }
            if (drawn >= 0)
                break;
            if (xcb_connection_has_error(conn))
                die("the X connection broke");
            const double left = deadline - now_ms();
            if (left <= 0)
                break;
            struct pollfd p = {xcb_get_file_descriptor(conn), POLLIN, 0};
            poll(&p, 1, (int)left + 1);
        }
        xcb_test_fake_input(conn, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(conn);
        if (drawn < 0)
            report("pixels timeout");
        else
            report("pixels %.3f", drawn - sent);
    }
    xcb_damage_destroy(conn, damage);
    xcb_flush(conn);
    return 0;
}

// --- rise ---------------------------------------------------------------------------------

// What read_one finds in the file NAME of every thread of pid (/proc/PID/task/TID/NAME), added
// up; -1 when pid is gone.
static double over_threads(pid_t pid, const char *name, double (*read_one)(FILE *))
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR *d = opendir(path);
    if (!d)
        return -1;
    double total = 0;
    struct dirent *e;
    while ((e = readdir(d))) {
        if (e->d_name[0] == '.')
            continue;
        char file[320];
        snprintf(file, sizeof file, "/proc/%d/task/%s/%s", (int)pid, e->d_name, name);
        FILE *f = fopen(file, "r");
        if (f) {
            total += read_one(f);
            fclose(f);
        }
    }
    closedir(d);
    return total;
}

// A thread's CPU time in milliseconds, from the scheduler's nanosecond count.
static double scheduled_ms(FILE *schedstat)
{
    unsigned long long ns = 0;
    return fscanf(schedstat, "%llu", &ns) == 1 ? ns / 1e6 : 0;
}

// A thread's context switches, voluntary and not.
static double switched(FILE *status)
{
    double total = 0;
    char line[256];
    while (fgets(line, sizeof line, status)) {
        long long n;
        if (sscanf(line, "voluntary_ctxt_switches: %lld", &n) == 1
            || sscanf(line, "nonvoluntary_ctxt_switches: %lld", &n) == 1)
            total += (double)n;
    }
    return total;
}

static double cpu_ms(pid_t pid)
{
    return over_threads(pid, "schedstat", scheduled_ms);
}

static long long switches(pid_t pid)
{
    return (long long)over_threads(pid, "status", switched);
}

// A change that a rise makes: an opacity of one of the watched windows set, or a window of the
// root (a frame) restacked.
static int rise_change(const xcb_generic_event_t *ev, xcb_atom_t opacity)
{
    const int type = ev->response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY)
        return ((const xcb_property_notify_event_t *)ev)->atom == opacity;
    if (type == XCB_CONFIGURE_NOTIFY)
        return ((const xcb_configure_notify_event_t *)ev)->event == root;
    return 0;
}

static int window_pid(xcb_window_t w, xcb_atom_t net_wm_pid)
{
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        conn, xcb_get_property(conn, 0, w, net_wm_pid, XCB_ATOM_CARDINAL, 0, 1), NULL);
    int pid = -1;
    if (r && xcb_get_property_value_length(r) == 4)
        pid = (int)*(uint32_t *)xcb_get_property_value(r);
    free(r);
    return pid;
}

// The top-level windows of pid that the window manager lists: each gets the event mask (none
// when 0); the last of them is given. Ends the probe when pid has none.
static xcb_window_t windows_of(pid_t pid, uint32_t mask)
{
    const xcb_atom_t net_wm_pid = atom("_NET_WM_PID");
    xcb_get_property_reply_t *list = xcb_get_property_reply(conn,
        xcb_get_property(conn, 0, root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 65536), NULL);
    if (!list)
        die("no _NET_CLIENT_LIST");
    const xcb_window_t *clients = xcb_get_property_value(list);
    const int n = xcb_get_property_value_length(list) / 4;
    xcb_window_t found = XCB_NONE;
    for (int i = 0; i < n; ++i) {
        if (window_pid(clients[i], net_wm_pid) != pid)
            continue;
        if (mask)
            select_events(clients[i], mask);
        found = clients[i];
    }
    free(list);
    if (found == XCB_NONE)
        die("pid %d has no windows", (int)pid);
    return found;
}

// Sends target a _NET_WM_PING numbered seq; the application answers it to the root window.
static void send_ping(xcb_window_t target, xcb_atom_t protocols, xcb_atom_t ping, uint32_t seq)
{
    xcb_client_message_event_t m;
    memset(&m, 0, sizeof m);
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = target;
    m.type = protocols;
    m.data.data32[0] = ping;
    m.data.data32[1] = seq;
    m.data.data32[2] = target;
    xcb_send_event(conn, 0, target, XCB_EVENT_MASK_NO_EVENT, (const char *)&m);
    xcb_flush(conn);
}

static int compare_doubles(const void *a, const void *b)
{
    const double x = *(const double *)a;
    const double y = *(const double *)b;
    return (x > y) - (x < y);
}

#define PING_SLOTS 65536

static int rise(pid_t pid, int ping, double timeout_ms)
{
    connect_display();
    const xcb_atom_t opacity = atom("_NET_WM_WINDOW_OPACITY");
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t net_wm_ping = atom("_NET_WM_PING");
    const xcb_window_t target = windows_of(pid, XCB_EVENT_MASK_PROPERTY_CHANGE);
    // The application answers a ping by sending it to the root for the window manager.
    select_events(root, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    xcb_flush(conn);

    static double sent_at[PING_SLOTS];
    static double idle_rtts[PING_SLOTS];
    int idle_count = 0;
    uint32_t next_seq = 1;
    double next_ping = now_ms();

    const double begin = now_ms();
    double sample_t = begin;
    double sample_cpu = cpu_ms(pid);
    long long sample_switches = switches(pid);
    long long switches_start = 0;
    double start = 0;
    double last_change = 0;
    double cpu_start = 0;
    double stall = 0; // stall: the longest ping
    int changes = 0;
    int pings = 0;
    for (;;) {
        const double t_loop = now_ms();
        if (!start && t_loop - sample_t >= 10) {
            sample_t = t_loop;
            sample_cpu = cpu_ms(pid);
            sample_switches = switches(pid);
        }
        if (!start && t_loop - begin > timeout_ms)
            die("no rise within %.0f ms", timeout_ms);
        if (start && t_loop - last_change >= 300)
            break;
        if (ping && t_loop >= next_ping) {
            sent_at[next_seq % PING_SLOTS] = t_loop;
            send_ping(target, protocols, net_wm_ping, next_seq++);
            next_ping = t_loop + 1;
        }
        xcb_generic_event_t *ev;
        while ((ev = xcb_poll_for_event(conn))) {
            const double t = now_ms();
            const int type = ev->response_type & 0x7f;
            if (rise_change(ev, opacity)) {
                if (!start) {
                    start = t;
                    cpu_start = sample_cpu;
                    switches_start = sample_switches;
                }
                last_change = t;
                ++changes;
            } else if (type == XCB_CLIENT_MESSAGE) {
                const xcb_client_message_event_t *m = (void *)ev;
                if (m->type == protocols && m->data.data32[0] == net_wm_ping) {
                    const double rtt = t - sent_at[m->data.data32[1] % PING_SLOTS];
                    if (start) {
                        ++pings;
                        if (rtt > stall)
                            stall = rtt;
                    } else if (idle_count < PING_SLOTS) {
                        idle_rtts[idle_count++] = rtt;
                    }
                }
            }
            free(ev);
        }
        if (xcb_connection_has_error(conn))
            die("the X connection broke");
        double wait = start ? last_change + 300 - now_ms() : 10;
        if (ping && next_ping - now_ms() < wait)
            wait = next_ping - now_ms();
        struct pollfd p = {xcb_get_file_descriptor(conn), POLLIN, 0};
        poll(&p, 1, wait > 0 ? (int)(wait + 0.999) : 0);
    }
    const double cpu_end = cpu_ms(pid);
    const long long switches_end = switches(pid);
    double idle_rtt = 0;
    if (idle_count) {
        qsort(idle_rtts, idle_count, sizeof idle_rtts[0], compare_doubles);
        idle_rtt = idle_rtts[idle_count / 2];
    }
    report("rise %.3f %.3f %.3f %d %d %.3f %.3f %.3f %lld", cpu_end - cpu_start, stall,
        last_change - start, changes, pings, idle_rtt, start, last_change,
        switches_end - switches_start);
    return 0;
}

// --- typing across a rise -----------------------------------------------------------------

#define MAX_KEYS 4096

static int risetype(pid_t pid, xcb_window_t window, int gap_ms, double timeout_ms)
{
    connect_display();
    const uint8_t notify = damage_events() + XCB_DAMAGE_NOTIFY;
    const xcb_keycode_t code = keycode_for('a');
    const xcb_atom_t opacity = atom("_NET_WM_WINDOW_OPACITY");
    windows_of(pid, XCB_EVENT_MASK_PROPERTY_CHANGE);
    select_events(root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    // Every drawing is told, not only the first after the damage was emptied.
    xcb_damage_create(conn, xcb_generate_id(conn), window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), NULL));
    for (xcb_generic_event_t *e; (e = xcb_poll_for_event(conn));)
        free(e);

    static double pressed[MAX_KEYS];
    static double shown[MAX_KEYS];
    int keys = 0;
    int answered = 0; // the keys before this one have been drawn
    double start = 0;
    double last_change = 0;
    const double begin = now_ms();
    double next_key = begin;
    for (;;) {
        const double t_loop = now_ms();
        if (!start && t_loop - begin > timeout_ms) {
            report("risetype timeout");
            return 0;
        }
        // Done once every key is drawn, or a while after that should have happened.
        if (start && t_loop - last_change >= 500
            && (answered == keys || t_loop - last_change >= 3000))
            break;
        if (t_loop >= next_key && keys < MAX_KEYS && (!start || t_loop - last_change < 500)) {
            xcb_test_fake_input(conn, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(conn, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            pressed[keys] = now_ms();
            shown[keys++] = -1;
            xcb_flush(conn);
            next_key = t_loop + gap_ms;
        }
        xcb_generic_event_t *ev;
        while ((ev = xcb_poll_for_event(conn))) {
            const double t = now_ms();
            if ((ev->response_type & 0x7f) == notify) {
                // A drawing answers every key pressed before it that was not yet drawn.
                while (answered < keys && pressed[answered] <= t)
                    shown[answered++] = t;
            } else if (rise_change(ev, opacity)) {
                if (!start)
                    start = t;
                last_change = t;
            }
            free(ev);
        }
        if (xcb_connection_has_error(conn))
            die("the X connection broke");
        double wait = next_key - now_ms();
        if (start && last_change + 500 - now_ms() < wait)
            wait = last_change + 500 - now_ms();
        struct pollfd p = {xcb_get_file_descriptor(conn), POLLIN, 0};
        poll(&p, 1, wait > 0 ? (int)(wait + 0.999) : 1);
    }
    static double outside[MAX_KEYS];
    int in_rise = 0;
    int out_count = 0;
    double worst = 0;
    int lost = 0;
    for (int i = 0; i < keys; ++i) {
        if (shown[i] < 0) {
            ++lost;
            continue;
        }
        const double took = shown[i] - pressed[i];
        if (pressed[i] >= start - gap_ms && pressed[i] <= last_change) {
            ++in_rise;
            if (took > worst)
                worst = took;
        } else {
            outside[out_count++] = took;
        }
    }
    qsort(outside, out_count, sizeof outside[0], compare_doubles);
    report("risetype %.3f %.3f %d %d %.3f %.3f %d", worst, out_count ? outside[out_count / 2] : 0.0,
        in_rise, keys, start, last_change, lost);
    return 0;
}

// --- keystrokes answered -------------------------------------------------------------------

static int keyping(pid_t pid, const char *dir, const char *pattern, int count, int gap_ms)
{
    connect_display();
    const xcb_keycode_t code = keycode_for('a');
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t net_wm_ping = atom("_NET_WM_PING");
    const xcb_window_t target = windows_of(pid, 0);
    // The application answers a ping by sending it to the root for the window manager.
    select_events(root, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    const int fd = watch_renames(dir);
    xcb_flush(conn);
    static double sent_at[PING_SLOTS];
    uint32_t next_seq = 1;
    uint32_t first_seq = 1;
    char name[NAME_MAX + 1] = "";
    for (int i = 0; i < count; ++i) {
        drain(fd);
        xcb_generic_event_t *ev;
        while ((ev = xcb_poll_for_event(conn)))
            free(ev);
        // Released at once: a key held while the application is busy would repeat.
        xcb_test_fake_input(conn, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(conn, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        const double sent = now_ms();
        xcb_flush(conn);
        double renamed = 0;
        double longest = 0;
        double next_ping = sent;
        double last_answered = 0;
        const double deadline = sent + 120000;
        for (;;) {
            const double t_loop = now_ms();
            if ((renamed && last_answered > renamed) || t_loop > deadline)
                break;
            if (t_loop >= next_ping) {
                sent_at[next_seq % PING_SLOTS] = t_loop;
                send_ping(target, protocols, net_wm_ping, next_seq++);
                next_ping = t_loop + 1;
            }
            while ((ev = xcb_poll_for_event(conn))) {
                const xcb_client_message_event_t *r = (void *)ev;
                if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE && r->type == protocols
                    && r->data.data32[0] == net_wm_ping && r->data.data32[1] >= first_seq) {
                    const double asked = sent_at[r->data.data32[1] % PING_SLOTS];
                    const double rtt = now_ms() - asked;
                    if (rtt > longest)
                        longest = rtt;
                    if (asked > last_answered)
                        last_answered = asked;
                }
                free(ev);
            }
            if (xcb_connection_has_error(conn))
                die("the X connection broke");
            if (!renamed && wait_rename(fd, pattern, 1, name, sizeof name))
                renamed = now_ms();
            struct pollfd p[2] = {{xcb_get_file_descriptor(conn), POLLIN, 0}, {fd, POLLIN, 0}};
            const double wait = next_ping - now_ms();
            poll(p, 2, wait > 0 ? (int)(wait + 0.999) : 0);
        }
        first_seq = next_seq;
        if (!renamed) {
            report("keyping timeout");
            continue;
        }
        const long long bytes = size_of(dir, name);
        report("keyping %.3f %.3f %lld", longest, renamed - sent, bytes);
        sleep_ms(gap_ms);
    }
    return 0;
}

// Where the reports go: appended to path.
static void open_out(const char *path)
{
    out = fopen(path, "a");
    if (!out)
        die("cannot open %s", path);
}

int main(int argc, char **argv)
{
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTERM, pass_on);
    signal(SIGINT, pass_on);
    signal(SIGHUP, pass_on);
    if (argc >= 7 && strcmp(argv[1], "launch") == 0 && strcmp(argv[5], "--") == 0) {
        open_out(argv[4]);
        return launch(atoi(argv[2]), atof(argv[3]), argv + 6);
    }
    if (argc == 7 && strcmp(argv[1], "key") == 0) {
        open_out(argv[6]);
        return key(argv[2], argv[3], atoi(argv[4]), atoi(argv[5]));
    }
    if (argc == 8 && strcmp(argv[1], "disk") == 0) {
        open_out(argv[7]);
        return disk(argv[2], argv[3], argv[4], atoi(argv[5]), atoi(argv[6]));
    }
    if (argc == 8 && strcmp(argv[1], "keyping") == 0) {
        open_out(argv[7]);
        return keyping((pid_t)atoi(argv[2]), argv[3], argv[4], atoi(argv[5]), atoi(argv[6]));
    }
    if (argc == 7 && strcmp(argv[1], "type") == 0) {
        open_out(argv[6]);
        return type(argv[2], argv[3], atoi(argv[4]), atoi(argv[5]));
    }
    if (argc == 6 && strcmp(argv[1], "echo") == 0) {
        open_out(argv[5]);
        return echo(argv[2], atoi(argv[3]), atoi(argv[4]));
    }
    if (argc == 6 && strcmp(argv[1], "pixels") == 0) {
        open_out(argv[5]);
        return pixels((xcb_window_t)strtoul(argv[2], NULL, 0), atoi(argv[3]), atoi(argv[4]));
    }
    if (argc == 7 && strcmp(argv[1], "risetype") == 0) {
        open_out(argv[6]);
        return risetype((pid_t)atoi(argv[2]), (xcb_window_t)strtoul(argv[3], NULL, 0),
            atoi(argv[4]), atof(argv[5]));
    }
    if (argc == 6 && strcmp(argv[1], "rise") == 0) {
        open_out(argv[5]);
        return rise((pid_t)atoi(argv[2]), atoi(argv[3]), atof(argv[4]));
    }
    fprintf(stderr,
        "usage: probe launch COUNT TIMEOUT_MS OUT -- CMD [ARGS...]\n"
        "       probe key DIR NAME COUNT GAP_MS OUT\n"
        "       probe type DIR NAME COUNT INTERVAL_MS OUT\n"
        "       probe disk DIR NAME SOURCE COUNT GAP_MS OUT\n"
        "       probe keyping PID DIR NAME COUNT GAP_MS OUT\n"
        "       probe echo DIR COUNT GAP_MS OUT\n"
        "       probe pixels WINDOW COUNT GAP_MS OUT\n"
        "       probe rise PID PING TIMEOUT_MS OUT\n"
        "       probe risetype PID WINDOW GAP_MS TIMEOUT_MS OUT\n");
    return 2;
}
