#pragma once

// A stand-in for the C library's fdatasync that fails with EIO as on a disk that cannot write:
// every sync while `syncsFail` is set, and the next `syncsToFail` syncs of files whose name begins
// with `syncFailingName` (of any file when it is empty). Otherwise it calls the C library's. For
// one file of a test program.

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

inline std::atomic<bool> syncsFail{false};
inline std::atomic<int> syncsToFail{0};
// Set while no write is in flight.
inline std::string syncFailingName;

// Fails the next `count` syncs of files whose name begins with `name`.
inline void failSyncs(int count, const std::string &name = {})
{
    syncsToFail = 0;
    syncFailingName = name;
    syncsToFail = count;
}

namespace failingSync {

inline bool named(int fd)
{
    if (syncFailingName.empty())
        return true;
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length < 0)
        return false;
    target[length] = '\0';
    const char *slash = std::strrchr(target, '/');
    const std::string base = slash ? slash + 1 : target;
    return base.starts_with(syncFailingName);
}

} // namespace failingSync

extern "C" int fdatasync(int fd)
{
    if (syncsFail) {
        errno = EIO;
        return -1;
    }
    for (int left = syncsToFail; left > 0 && failingSync::named(fd);) {
        if (syncsToFail.compare_exchange_weak(left, left - 1)) {
            errno = EIO;
            return -1;
        }
    }
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return real(fd);
}
