// A crash between a save's last two steps, loaded with LD_PRELOAD: the program is killed (SIGKILL)
// at its first swap (renameat2 with RENAME_EXCHANGE) onto a file named CRASHATSWAP_NAME, before
// the swap is made, its new bytes whole beside the file.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The C library declares it with parameters named otherwise.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int renameat2(int from, const char *old, int to, const char *name, unsigned int flags)
{
    const char *crashAt = getenv("CRASHATSWAP_NAME");
    const char *slash = strrchr(name, '/');
    if ((flags & RENAME_EXCHANGE) != 0 && crashAt && strcmp(slash ? slash + 1 : name, crashAt) == 0)
        raise(SIGKILL);
    static int (*real)(int, const char *, int, const char *, unsigned int);
    if (!real)
        real = (int (*)(int, const char *, int, const char *, unsigned int))dlsym(
            RTLD_NEXT, "renameat2");
    return real(from, old, to, name, flags);
}
