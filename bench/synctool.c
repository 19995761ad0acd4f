// A stand-in for a sync tool fighting over the notes file, and the count of what it lost.
//
//   synctool DIR SECONDS INTERVAL_MS MODE
//       For SECONDS, puts a version of its own in the place of DIR/notes.json: a notes file of one
//       note whose text is "sync MODE version N", N counting from 1, every one distinct. MODE says
//       how and when:
//         rename   every INTERVAL_MS, a new file renamed over it, as most sync tools do;
//         inplace  every INTERVAL_MS, the file rewritten in place;
//         truncate every INTERVAL_MS, the file rewritten in place, its bytes written 5 ms after it
//                  was opened and truncated, as a slow writer does;
//         react    right after each rename into DIR/notes.json by someone else (seen through
//                  inotify), a new file renamed over it, as a program reacting to every save.
//       Before each replacement it looks whether the file still holds its previous version:
//       then it replaces that version itself, and the version is not counted as lost. At the end
//       it looks for each other version in DIR/notes.json and every DIR/notes.json.conflict-*,
//       and prints one line:
//         synctool MODE versions W superseded S found F lost L [lost N...]
//       and exits 0 when nothing was lost.

#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { most_versions = 100000 };

static char dir[4096];
static char path[4200];
static char temporary[4200];
// Per version: 1 superseded by this tool, 2 found at the end.
static unsigned char state[most_versions + 1];

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static char marker[64];

static int version_text(char *buffer, size_t size, int n)
{
    return snprintf(buffer, size,
        "[{\"id\":\"5F0C-SYNC\",\"text\":\"%s%d\",\"frame\":\"{{40, 40}, {240, 220}}\"}]", marker,
        n);
}

// Reads at most size - 1 bytes of file into buffer, NUL-terminated; the count, or -1.
static ssize_t read_file(const char *file, char *buffer, size_t size)
{
    const int fd = open(file, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    size_t done = 0;
    while (done + 1 < size) {
        const ssize_t count = read(fd, buffer + done, size - 1 - done);
        if (count <= 0)
            break;
        done += (size_t)count;
    }
    close(fd);
    buffer[done] = '\0';
    return (ssize_t)done;
}

// The version of this tool a notes file holds, or 0.
static int version_in(const char *bytes)
{
    const char *at = strstr(bytes, marker);
    return at ? atoi(at + strlen(marker)) : 0;
}

static void sleep_ms(double ms);

// How long a slow writer takes between truncating the file and writing it.
static const double truncated_ms = 5;

static void replace(int n, int in_place, int slowly)
{
    char text[256];
    const int length = version_text(text, sizeof text, n);
    const int fd = in_place ? open(path, O_WRONLY | O_TRUNC | O_CLOEXEC)
                            : open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (in_place)
            replace(n, 0, 0);
        return;
    }
    if (slowly)
        sleep_ms(truncated_ms);
    if (write(fd, text, (size_t)length) != length)
        perror("synctool: write");
    close(fd);
    if (!in_place && rename(temporary, path) != 0)
        perror("synctool: rename");
}

static void sleep_ms(double ms)
{
    if (ms <= 0)
        return;
    struct timespec t
        = {(time_t)(ms / 1000), (long)((ms - (double)(time_t)(ms / 1000) * 1000) * 1e6)};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) { }
}

static void find_versions(void)
{
    DIR *entries = opendir(dir);
    if (!entries)
        return;
    const struct dirent *entry;
    static char bytes[1 << 20];
    while ((entry = readdir(entries))) {
        if (strcmp(entry->d_name, "notes.json") != 0
            && strncmp(entry->d_name, "notes.json.conflict-", 20) != 0)
            continue;
        char file[8400];
        snprintf(file, sizeof file, "%s/%s", dir, entry->d_name);
        if (read_file(file, bytes, sizeof bytes) < 0)
            continue;
        const int n = version_in(bytes);
        if (n > 0 && n <= most_versions)
            state[n] |= 2;
    }
    closedir(entries);
}

int main(int argc, char *argv[])
{
    if (argc != 5) {
        fprintf(stderr, "usage: synctool DIR SECONDS INTERVAL_MS rename|inplace|truncate|react\n");
        return 2;
    }
    snprintf(dir, sizeof dir, "%s", argv[1]);
    snprintf(path, sizeof path, "%s/notes.json", dir);
    snprintf(temporary, sizeof temporary, "%s/.synctool-incoming", dir);
    const double seconds = atof(argv[2]);
    const double interval = atof(argv[3]);
    const char *mode = argv[4];
    snprintf(marker, sizeof marker, "sync %s version ", mode);
    const int slowly = strcmp(mode, "truncate") == 0;
    const int in_place = slowly || strcmp(mode, "inplace") == 0;
    const int react = strcmp(mode, "react") == 0;
    int watch = -1;
    if (react) {
        watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, dir, IN_MOVED_TO) < 0) {
            perror("synctool: inotify");
            return 2;
        }
    }

    const double end = now_ms() + seconds * 1000.0;
    int written = 0;
    int own_renames = 0;
    char bytes[4096];
    while (now_ms() < end && written < most_versions) {
        if (react) {
            // The next rename into the directory by someone else.
            struct pollfd ready = {watch, POLLIN, 0};
            if (poll(&ready, 1, (int)(end - now_ms())) <= 0)
                break;
            char events[4096] __attribute__((aligned(__alignof__(struct inotify_event))));
            int theirs = 0;
            const ssize_t length = read(watch, events, sizeof events);
            for (ssize_t at = 0; at < length;) {
                const struct inotify_event *event = (const struct inotify_event *)(events + at);
                // Each rename of this tool's own comes back once.
                if (event->len > 0 && strcmp(event->name, "notes.json") == 0) {
                    if (own_renames > 0)
                        --own_renames;
                    else
                        theirs = 1;
                }
                at += (ssize_t)(sizeof *event + event->len);
            }
            if (!theirs)
                continue;
        }
        if (written > 0 && read_file(path, bytes, sizeof bytes) >= 0
            && version_in(bytes) == written)
            state[written] |= 1;
        replace(++written, in_place, slowly);
        if (react)
            ++own_renames;
        else
            sleep_ms(interval);
    }
    // The last one may still be in the file or in a copy; so may every other.
    find_versions();
    int superseded = 0;
    int found = 0;
    int lost = 0;
    for (int n = 1; n <= written; ++n) {
        if (state[n] & 2)
            ++found;
        else if (state[n] & 1)
            ++superseded;
        else
            ++lost;
    }
    printf("synctool %s versions %d superseded %d found %d lost %d", mode, written, superseded,
        found, lost);
    for (int n = 1, told = 0; n <= written && told < 20; ++n) {
        if (!(state[n] & 3)) {
            printf(" %d", n);
            ++told;
        }
    }
    printf("\n");
    unlink(temporary);
    return lost == 0 ? 0 : 1;
}
