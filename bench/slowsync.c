// A stand-in for a slow disk, loaded with LD_PRELOAD by bench/run: every fsync and fdatasync
// waits SLOWSYNC_MS milliseconds (0 when unset) before the real call, as a spinning disk, a home
// on NFS or a USB stick would make it wait.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <time.h>

static void wait_as_a_slow_disk(void)
{
    const char *value = getenv("SLOWSYNC_MS");
    const long ms = value ? strtol(value, NULL, 10) : 0;
    if (ms <= 0)
        return;
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    const int saved = errno;
    while (nanosleep(&left, &left) < 0 && errno == EINTR) { }
    errno = saved;
}

int fsync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    wait_as_a_slow_disk();
    return real(fd);
}

int fdatasync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    wait_as_a_slow_disk();
    return real(fd);
}
