// A file sync tool between two folders, as two computers sharing a synced notes folder see it.
//
//   syncloop [-d DELAY_MS] DIR_A DIR_B NAME...
//       Looks at DIR_A/NAME and DIR_B/NAME for each NAME every 50 ms. DELAY_MS (1000) after a
//       file last changed, when it differs from the other folder's, it is copied there as sync
//       tools do: written whole to a temporary file beside the other one, flushed, and renamed
//       over it. A file that is missing is left alone: nothing is deleted. What it copied in, or
//       what is alike in both, is not copied. When both folders' files changed, the one that
//       changed first is copied first, over the other. Each copy is told on standard output as one
//       line:
//         MS NAME A>B BYTES        (or B>A; MS: milliseconds since the epoch, after the rename)
//       It runs until it is ended by a signal.

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { most_names = 8 };
static const long long largest = 64LL * 1024 * 1024;

// One file as this tool last saw or wrote it in one folder.
struct seen {
    char *bytes; // NULL: missing
    size_t size;
    long long changed_ms; // when it last changed, or 0 once it is in step with the other folder
};

static long long now_ms(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static void die(const char *what, const char *path)
{
    fprintf(stderr, "syncloop: %s %s: %s\n", what, path, strerror(errno));
    exit(1);
}

// The whole file at path, or NULL (size 0) when it is missing or not a regular file.
static char *read_whole(const char *path, size_t *size)
{
    *size = 0;
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return NULL;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > largest) {
        close(fd);
        return NULL;
    }
    char *bytes = malloc((size_t)info.st_size + 1);
    if (!bytes)
        die("cannot hold", path);
    size_t done = 0;
    for (;;) {
        if (done == (size_t)info.st_size + 1) {
            // Grew while read: the next look reads it again.
            free(bytes);
            close(fd);
            return read_whole(path, size);
        }
        const ssize_t count = read(fd, bytes + done, (size_t)info.st_size + 1 - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            die("cannot read", path);
        if (count == 0)
            break;
        done += (size_t)count;
    }
    close(fd);
    *size = done;
    return bytes;
}

static int same(const char *a, size_t a_size, const char *b, size_t b_size)
{
    if (!a || !b)
        return a == b;
    return a_size == b_size && memcmp(a, b, a_size) == 0;
}

static void write_whole(const char *dir, const char *name, const char *bytes, size_t size)
{
    char temporary[8192];
    char path[8192];
    snprintf(temporary, sizeof temporary, "%s/.%s.syncloop", dir, name);
    snprintf(path, sizeof path, "%s/%s", dir, name);
    const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        die("cannot write", temporary);
    for (size_t done = 0; done < size;) {
        const ssize_t count = write(fd, bytes + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            die("cannot write", temporary);
        done += (size_t)count;
    }
    if (fsync(fd) != 0 || close(fd) != 0)
        die("cannot flush", temporary);
    if (rename(temporary, path) != 0)
        die("cannot rename into", path);
}

int main(int argc, char **argv)
{
    long long delay = 1000;
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "-d") == 0) {
        delay = atoll(argv[2]);
        first = 3;
    }
    const int names = argc - first - 2;
    if (names < 1 || names > most_names || delay < 0) {
        fprintf(stderr, "usage: syncloop [-d DELAY_MS] DIR_A DIR_B NAME...\n");
        return 2;
    }
    const char *dirs[2] = {argv[first], argv[first + 1]};
    char *const *name = argv + first + 2;
    struct seen seen[most_names][2];
    memset(seen, 0, sizeof seen);
    setvbuf(stdout, NULL, _IOLBF, 0);

    for (;;) {
        for (int n = 0; n < names; ++n) {
            for (int side = 0; side < 2; ++side) {
                char path[8192];
                snprintf(path, sizeof path, "%s/%s", dirs[side], name[n]);
                size_t size;
                char *bytes = read_whole(path, &size);
                struct seen *mine = &seen[n][side];
                if (same(bytes, size, mine->bytes, mine->size)) {
                    free(bytes);
                    continue;
                }
                free(mine->bytes);
                mine->bytes = bytes;
                mine->size = size;
                mine->changed_ms = now_ms(CLOCK_MONOTONIC);
            }
            // Files alike in both folders are in step, however they came to be.
            if (same(seen[n][0].bytes, seen[n][0].size, seen[n][1].bytes, seen[n][1].size))
                seen[n][0].changed_ms = seen[n][1].changed_ms = 0;
            // The file that changed first, if it has rested long enough.
            int from = -1;
            for (int side = 0; side < 2; ++side) {
                const struct seen *s = &seen[n][side];
                if (s->changed_ms == 0 || !s->bytes
                    || now_ms(CLOCK_MONOTONIC) - s->changed_ms < delay)
                    continue;
                if (from < 0 || s->changed_ms < seen[n][from].changed_ms)
                    from = side;
            }
            if (from < 0)
                continue;
            struct seen *source = &seen[n][from];
            struct seen *target = &seen[n][1 - from];
            source->changed_ms = 0;
            write_whole(dirs[1 - from], name[n], source->bytes, source->size);
            free(target->bytes);
            target->bytes = malloc(source->size + 1);
            if (!target->bytes)
                die("cannot hold", name[n]);
            memcpy(target->bytes, source->bytes, source->size);
            target->size = source->size;
            target->changed_ms = 0;
            printf("%lld %s %s %zu\n", now_ms(CLOCK_REALTIME), name[n], from == 0 ? "A>B" : "B>A",
                source->size);
        }
        usleep(50 * 1000);
    }
}
