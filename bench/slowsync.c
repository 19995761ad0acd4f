// A stand-in for a slow disk, loaded with LD_PRELOAD: every fsync and fdatasync first waits
// SLOWSYNC_MS milliseconds (none when unset), as a spinning disk, a home on NFS or a USB stick
// would make it wait; bench/run builds it. With SLOWSYNC_GATE set to a path, each of them also
// waits for as long as nothing is at that path: the desktop tests hold a write in flight so.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static void sleep_ms(long ms)
{
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) < 0 && errno == EINTR) { }
}

static void wait_as_a_slow_disk(void)
{
    const int saved = errno;
    const char *value = getenv("SLOWSYNC_MS");
    const long ms = value ? strtol(value, NULL, 10) : 0;
    if (ms > 0)
        sleep_ms(ms);
    const char *gate = getenv("SLOWSYNC_GATE");
    while (gate && *gate && access(gate, F_OK) != 0)
        sleep_ms(10);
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
