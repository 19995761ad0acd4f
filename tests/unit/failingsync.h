#pragma once

// A stand-in for the C library's fdatasync that fails with EIO while `syncsFail` is set, as on a
// disk that cannot write; otherwise it calls the C library's. For one file of a test program.

#include <atomic>
#include <cerrno>

#include <dlfcn.h>

inline std::atomic<bool> syncsFail{false};

extern "C" int fdatasync(int fd)
{
    if (syncsFail) {
        errno = EIO;
        return -1;
    }
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return real(fd);
}
