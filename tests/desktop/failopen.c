// A network share that does not answer, loaded with LD_PRELOAD: each openat of a file named
// FAILOPEN_NAME fails with the error number FAILOPEN_ERRNO, the first FAILOPEN_TIMES times (every
// time when it is -1), as an NFS mount that timed out or went stale makes it fail.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

static long failuresLeft(void)
{
    static long left = -2;
    if (left == -2) {
        const char *times = getenv("FAILOPEN_TIMES");
        left = times ? strtol(times, NULL, 10) : 0;
    }
    if (left == -1)
        return 1;
    return left > 0 ? left-- : 0;
}

// The C library declares it with parameters named otherwise.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int openat(int directory, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    const char *name = getenv("FAILOPEN_NAME");
    const char *slash = strrchr(path, '/');
    if (name && strcmp(slash ? slash + 1 : path, name) == 0 && failuresLeft() > 0) {
        const char *error = getenv("FAILOPEN_ERRNO");
        errno = error ? atoi(error) : EIO;
        return -1;
    }
    static int (*real)(int, const char *, int, ...);
    if (!real)
        real = (int (*)(int, const char *, int, ...))dlsym(RTLD_NEXT, "openat");
    return real(directory, path, flags, mode);
}
